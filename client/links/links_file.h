// The user's links file (default/zdypanel.dat) and the list the service keeps of it: one line
// of entries, each "name 链接:address" followed by ";", then CR LF, in GBK on disk and on the
// wire. Plain logic without windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace harrowen {

// Between the name and the address of an entry; entries end with kLinkEnd.
inline constexpr char kLinkSeparator[] = " 链接:";
inline constexpr char kLinkEnd[] = ";";
// The most links a load keeps (the menu's and the list's).
inline constexpr std::size_t kMaxLinks = 100;

struct Link {
  std::string name;     // trimmed, never empty
  std::string address;  // trimmed, empty when the entry has no separator
  std::string entry;    // the whole entry, trimmed, as the edit list shows it
};

// Blanks and control characters off both ends.
std::string TrimLinkText(std::string_view text);

// The links of a file's text (UTF-8): split at ";" (at most 500 entries), each trimmed; empty
// entries and entries without a name are skipped; at most kMaxLinks are kept, in order.
std::vector<Link> ParseLinks(std::string_view text);

// The file's text (UTF-8) for the edit list's entries: each followed by ";", then CR LF.
std::string LinksText(const std::vector<std::string>& entries);

// The entry that the edit panel adds for a typed name and address ("as typed").
std::string LinkEntry(std::string_view name, std::string_view address);

// Whether a typed name and address can go into the file and come back as typed: the name is
// not empty after trimming, neither holds ";", " 链接:" nor a control character (a line break
// would end the file's line).
bool LinkEntryIsSafe(std::string_view name, std::string_view address);

}  // namespace harrowen
