// What the new-issue watcher reads and keeps: the machine-readable list that channel 0's page
// carries, the issues announced before (default/serpopu.dat), and the new issues of a page.
//
// Page text: parts separated by "#____#"; part 1 is the issue list, part 2 a new value of the
// account field r1 (empty: no change). The list holds entries separated by ";", each entry
// fields separated by "#_#": key, title, click address, guide file address.
//
// The announced file holds lines of keys, each key followed by "#_#;". Keys are compared
// exactly (a key is announced when it is one of the file's keys, not merely a part of its
// text); line breaks inside a key are dropped, so that a key always stays on its line.
//
// Plain functions of texts (UTF-8), no state.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace harrowen {

inline constexpr char kWatchPartSeparator[] = "#____#";
inline constexpr char kWatchFieldSeparator[] = "#_#";
inline constexpr char kAnnouncedKeyEnd[] = "#_#;";
inline constexpr char kNewIssuesTitle[] = "Tessaly-最新报纸提示";
// Each title of the notice ends with these two bytes, in this order.
inline constexpr char kNoticeLineEnd[] = "\n\r";
// The announced file is cut when it is longer than this many characters at the time new keys
// are added: it then keeps the part from character kAnnouncedKeepFrom on (counted from 1).
inline constexpr std::size_t kAnnouncedMaxChars = 15360;
inline constexpr std::size_t kAnnouncedKeepFrom = 6144;

struct IssueEntry {
  std::string key;  // as the page writes it (untrimmed)
  std::string title;
  std::string clickUrl;
  std::string guideUrl;
};

struct WatchPage {
  std::vector<IssueEntry> entries;  // at most 500, none with an empty key
  std::string watchParam;           // the new r1 value; empty: no change
};

// The page's list and r1 value. A page without "#____#" has neither.
WatchPage ParseWatchPage(std::string_view text);

// The page copy's bytes as UTF-8: kept when they are valid UTF-8, else read as GBK.
std::string PageTextAsUtf8(std::string_view bytes);

// A key as it is stored and compared: without line breaks, and as it comes back from the
// GBK of the announced file (a character that GBK cannot hold reads "?").
std::string StoredKey(std::string_view key);

// The keys of the announced file's text.
std::set<std::string> AnnouncedKeys(std::string_view text);

struct GuideFetch {
  std::string url;  // trimmed
  std::string key;  // trimmed
};

struct NewIssues {
  std::string keysLine;             // each new key followed by "#_#;"; empty: nothing new
  std::string noticeText;           // each new title followed by LF CR
  std::vector<GuideFetch> fetches;  // in page order, entries with a guide address only
};

// The page's entries that are not announced yet (an entry repeated on the page counts once).
NewIssues FindNewIssues(const WatchPage& page, const std::set<std::string>& announced);

// The announced text with the keys line added as a new line; a text longer than
// kAnnouncedMaxChars characters first loses its characters before kAnnouncedKeepFrom.
std::string AddAnnouncedLine(std::string_view text, std::string_view keysLine);

// A guide file's name for a key: the trimmed key made one plain file name, with ".KXG".
// Empty when no such name can be made.
std::string GuideFileName(std::string_view key);

}  // namespace harrowen
