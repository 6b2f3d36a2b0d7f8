/*
 * Reads the page and its links from the hand-over INI file and builds the text records the control
 * sends. FrameRecord wraps a prefix, the page's url, host and title, and a body between
 * kRecordFrame separators; LinkBody, AnalysisRecord and the two link records supply those bodies.
 * ParseAnalysisReply turns a reply's body text back into a LinkList. ReadHandOverFile fills the
 * PageInfo and LinkList that the builders then take, and no function keeps state of its own.
 */
#include "fetchwell/page_records.h"

#include <algorithm>

#include "common/profile.h"
#include "common/text_ops.h"
#include "fetchwell/hxdown_settings.h"
#include "platform/win/user_paths.h"

namespace fetchwell {

std::string HandOverPath() { return win::TempDir() + "/" + kHandOverFileName; }

// Both outputs are reset before anything is read, so a missing or short file leaves the defaults:
// empty strings, autoexec false and no links.
void ReadHandOverFile(const std::string& path, PageInfo& page, LinkList& list) {
  page = PageInfo{};
  list = LinkList{};
  // Read and parsed once: a page may hand over thousands of links.
  const kxw::ProfileFile file(path);
  page.url = file.ReadString("MAIN", "LocalUrl", "");
  page.title = file.ReadString("MAIN", "LocalTitle", "");
  page.sourceFile = IniPath(file.ReadString("MAIN", "SoureFile", ""));
  page.autoexec = file.ReadInt("MAIN", "Autoexec", 0) != 0;
  // One link per section: a count beyond the sections the file holds reads nothing more.
  const int sections = static_cast<int>(file.SectionCount());
  // Count is capped at the number of sections, so a Count of 1000000 in a file of four sections
  // makes at most four passes.
  const int count = std::min(file.ReadInt("MAIN", "Count", 0), sections);
  for (int n = 0; n < count; ++n) {
    const std::string section = "URL" + std::to_string(n);
    list.links.push_back(file.ReadString(section, "strUrl", ""));
    list.names.push_back(file.ReadString(section, "UrlName", ""));
  }
}

std::string FrameRecord(const std::string& prefix, const PageInfo& page, const std::string& body) {
  return prefix + kRecordFrame + page.url + "#*#" + kxw::GetUrlHost(page.url) + "#*#" + page.title +
         kRecordFrame + body + kRecordFrame;
}

std::string LinkBody(const std::vector<std::string>& links, const std::vector<std::string>& names) {
  std::string body;
  // A names list shorter than the links gives empty names: links {a, b} with names {x} give
  // "a##x;b##;".
  for (std::size_t i = 0; i < links.size(); ++i)
    body += links[i] + "##" + (i < names.size() ? names[i] : std::string()) + ";";
  return body;
}

std::string AllLinksRecord(const PageInfo& page, const LinkList& list) {
  return FrameRecord("AllLinks", page, LinkBody(list.links, list.names));
}

std::string AnalysisRecord(const PageInfo& page, const std::string& pageText) {
  std::string text;
  for (std::size_t i = 0; i < pageText.size(); ++i) {
    const char c = pageText[i];
    if (c == '\r' || c == '\n') {
      text += "\r\n";
      // CR LF counts as one break, and a lone CR or LF also becomes CR LF: "a\rb\nc\r\nd" gives
      // "a\r\nb\r\nc\r\nd".
      if (c == '\r' && i + 1 < pageText.size() && pageText[i + 1] == '\n') ++i;
    } else {
      text += c;
    }
  }
  return FrameRecord("", page, text);
}

std::string SharedLinksRecord(const PageInfo& page, const std::vector<std::string>& links,
                              const std::vector<std::string>& names) {
  return FrameRecord("共享链接数据", page, LinkBody(links, names));
}

LinkList ParseAnalysisReply(const std::string& bodyText, bool* hasMarker) {
  LinkList list;
  const auto parts = kxw::SplitText(bodyText, "#**#", 3);
  *hasMarker = parts.size() >= 2;
  // Without "#**#" the list stays empty and the caller learns this through hasMarker.
  if (!*hasMarker) return list;
  auto entries = kxw::SplitText(parts[1], ";");
  // The text after the last ";" is no entry.
  if (!entries.empty()) entries.pop_back();
  for (const std::string& entry : entries) {
    const auto fields = kxw::SplitText(entry, "##", 2);
    // An entry without "##" still pushes an empty name, which keeps links and names index-aligned.
    list.links.push_back(fields.empty() ? std::string() : fields[0]);
    list.names.push_back(fields.size() > 1 ? fields[1] : std::string());
  }
  return list;
}

}  // namespace fetchwell
