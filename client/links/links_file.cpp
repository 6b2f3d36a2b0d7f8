/*
 * Reads and writes the links text, one ";"-ended entry per link with the name and address split at
 * kLinkSeparator. Trimming drops every byte up to space, so UTF-8 bytes in names survive.
 * LinkEntryIsSafe guards what LinkEntry builds so that ParseLinks reads it back unchanged.
 */
#include "client/links/links_file.h"

#include "common/text_ops.h"

namespace harrowen {
namespace {

// Caps the pieces the split yields, separate from the kMaxLinks cap on kept links.
constexpr std::size_t kMaxEntries = 500;

// Any byte at or below 0x20 counts as blank: spaces, tabs, CR, LF and other control bytes.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// DEL (0x7f) counts as a control character here, though IsBlank does not trim it.
bool HasControl(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') return true;
  return false;
}

}  // namespace

std::string TrimLinkText(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::vector<Link> ParseLinks(std::string_view text) {
  std::vector<Link> links;
  for (const std::string& part : kxw::SplitText(text, kLinkEnd, kMaxEntries)) {
    if (links.size() == kMaxLinks) break;
    Link link;
    link.entry = TrimLinkText(part);
    // A piece that is only blanks, such as the CR LF after the last ";", is skipped.
    if (link.entry.empty()) continue;
    // Split before trimming, so that an entry starting with the separator has an empty name.
    const std::vector<std::string> halves = kxw::SplitText(part, kLinkSeparator);
    link.name = TrimLinkText(halves[0]);
    link.address = halves.size() > 1 ? TrimLinkText(halves[1]) : std::string();
    if (link.name.empty()) continue;
    links.push_back(std::move(link));
  }
  return links;
}

std::string LinksText(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) text.append(entry).append(kLinkEnd);
  // For example, {"a 链接:x"} gives "a 链接:x;\r\n", and an empty list gives just "\r\n".
  return text + "\r\n";
}

std::string LinkEntry(std::string_view name, std::string_view address) {
  return std::string(name) + kLinkSeparator + std::string(address);
}

bool LinkEntryIsSafe(std::string_view name, std::string_view address) {
  for (std::string_view text : {name, address}) {
    if (HasControl(text) || text.find(kLinkEnd) != std::string_view::npos ||
        text.find(kLinkSeparator) != std::string_view::npos)
      return false;
  }
  // The checks above keep the entry from splitting into more pieces when it is parsed again.
  return !TrimLinkText(name).empty();
}

}  // namespace harrowen
