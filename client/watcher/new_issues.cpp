/*
 * Parses the watch page and compares it with the announced keys. The page splits into parts by
 * kWatchPartSeparator: the second part holds ';'-separated entries of up to four fields, and the
 * third is the account field's value. Keys are compared in the form that the GBK announced file
 * gives back, and the announced text is trimmed by characters before each new line is appended.
 */
#include "client/watcher/new_issues.h"

#include <QStringDecoder>

#include "common/codepage.h"
#include "common/download_names.h"
#include "common/text_ops.h"

namespace harrowen {
namespace {

constexpr std::size_t kMaxPageParts = 100;
constexpr std::size_t kMaxEntries = 500;
constexpr std::size_t kMaxFields = 100;
constexpr std::size_t kMaxFileName = 255;
constexpr char kGuideExtension[] = ".KXG";

// Every byte up to a space, control bytes included, counts as a space.
std::string Trim(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(first, last - first));
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte offset of the character `index` (counted from 0) of a UTF-8 text; the text's size
// when it has fewer characters.
std::size_t OffsetOfCharacter(std::string_view text, std::size_t index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsUtf8Continuation(text[i])) continue;
    if (seen++ == index) return i;
  }
  return text.size();
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += IsUtf8Continuation(c) ? 0 : 1;
  return count;
}

}  // namespace

WatchPage ParseWatchPage(std::string_view text) {
  WatchPage page;
  std::vector<std::string> parts = kxw::SplitText(text, kWatchPartSeparator, kMaxPageParts);
  // Padding to three parts means a page without separators gives no entries and an empty value,
  // instead of reading past the end.
  parts.resize(std::max<std::size_t>(parts.size(), 3));
  page.watchParam = parts[2];
  for (const std::string& entry : kxw::SplitText(parts[1], ";", kMaxEntries)) {
    std::vector<std::string> fields = kxw::SplitText(entry, kWatchFieldSeparator, kMaxFields);
    // Missing fields become empty; an entry whose first field is empty is skipped.
    fields.resize(std::max<std::size_t>(fields.size(), 4));
    if (fields[0].empty()) continue;
    page.entries.push_back({fields[0], fields[1], fields[2], fields[3]});
  }
  return page;
}

std::string PageTextAsUtf8(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  // Text that decodes as UTF-8, plain ASCII included, is returned as it is; anything else is read
  // as GBK.
  if (!utf8.hasError()) return std::string(bytes);
  return kxw::FromGbk(bytes);
}

std::string StoredKey(std::string_view key) {
  std::string stored;
  for (char c : key)
    if (c != '\r' && c != '\n') stored += c;
  // The announced file is GBK: a character that GBK cannot hold comes back from it as "?".
  return kxw::FromGbk(kxw::ToGbk(stored));
}

std::set<std::string> AnnouncedKeys(std::string_view text) {
  std::set<std::string> keys;
  std::size_t lineStart = 0;
  // Using <= lets the last line, even an empty one, be read; after it, lineStart passes the end. A
  // CRLF gives an empty line in between, which adds no key.
  while (lineStart <= text.size()) {
    std::size_t lineEnd = text.find_first_of("\r\n", lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    // Every key ends with the separator; what follows the last one is no key.
    for (std::size_t end; (end = line.find(kAnnouncedKeyEnd)) != std::string_view::npos;) {
      if (end > 0) keys.emplace(line.substr(0, end));
      line.remove_prefix(end + std::string_view(kAnnouncedKeyEnd).size());
    }
    lineStart = lineEnd + 1;
  }
  return keys;
}

NewIssues FindNewIssues(const WatchPage& page, const std::set<std::string>& announced) {
  NewIssues found;
  std::set<std::string> seen;
  for (const IssueEntry& entry : page.entries) {
    const std::string key = StoredKey(entry.key);
    // A key that is empty, already announced, or repeated on this page is skipped. The fetch keeps
    // the trimmed page key, not its stored form.
    if (key.empty() || announced.count(key) || !seen.insert(key).second) continue;
    found.keysLine += key + kAnnouncedKeyEnd;
    found.noticeText += entry.title + kNoticeLineEnd;
    const std::string guideUrl = Trim(entry.guideUrl);
    if (!guideUrl.empty()) found.fetches.push_back({guideUrl, Trim(entry.key)});
  }
  return found;
}

std::string AddAnnouncedLine(std::string_view text, std::string_view keysLine) {
  std::string result;
  // Only a text longer than kAnnouncedMaxChars characters is cut, keeping it from character
  // kAnnouncedKeepFrom counted from 1. A text not ending in a line break gets one before the new
  // line.
  if (CharacterCount(text) > kAnnouncedMaxChars)
    text.remove_prefix(OffsetOfCharacter(text, kAnnouncedKeepFrom - 1));
  result = text;
  if (!result.empty() && result.back() != '\n') result += "\r\n";
  result += keysLine;
  result += "\r\n";
  return result;
}

std::string GuideFileName(std::string_view key) {
  const std::string name = kxw::SanitiseFileName(Trim(key));
  // The 4 makes room for ".KXG", so the whole name stays within 255 bytes.
  if (name.empty() || name.size() + 4 > kMaxFileName) return "";
  return name + kGuideExtension;
}

}  // namespace harrowen
