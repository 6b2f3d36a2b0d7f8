/*
 * Turns a page's gathered links into the link grid's rows for one file type. ListLinks walks the
 * links in list order and keeps only http(s) addresses whose decoded file name ends in the wanted
 * extension. It drops repeats by lower-cased address and stops at kMaxListedLinks rows.
 * GetUrlFileName, FileExtension and DecodeUrlName derive each row's name, and TrimControl cleans
 * the link's text, which falls back to that name.
 */
#include "fetchwell/link_list.h"

#include <QByteArray>
#include <algorithm>
#include <set>

#include "common/ascii_case.h"
#include "common/codepage.h"
#include "common/download_names.h"
#include "common/text_ops.h"

namespace fetchwell {

std::string DecodeUrlName(const std::string& name) {
  if (name.find('%') == std::string::npos) return name;
  const std::string bytes = kxw::PercentDecoded(name);
  // Decoded bytes that are valid UTF-8 are used as they are: "a%20b.pdf" gives "a b.pdf".
  if (QByteArray::fromStdString(bytes).isValidUtf8()) return bytes;
  // Not UTF-8: GBK when the bytes read back the same through it (nothing became "?").
  const std::string text = kxw::FromGbk(bytes);
  // A round trip that changes the bytes means they were not valid GBK either, so the escaped name
  // is kept.
  return kxw::ToGbk(text) == bytes ? text : name;
}

std::string GetUrlFileName(const std::string& link) {
  if (link.empty()) return {};
  const auto parts = kxw::SplitText(link, "/");
  if (parts.empty()) return {};
  const auto name = kxw::SplitText(parts.back(), "?");
  return name.empty() ? std::string() : DecodeUrlName(name.front());
}

std::string FileExtension(const std::string& fileName) {
  // The last dot counts, so "a.tar.gz" gives ".gz".
  const auto dot = fileName.rfind('.');
  return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

std::string TrimControl(const std::string& text) {
  // Every byte up to 0x20 counts as blank. UTF-8 bytes lie above 0x7F and are never trimmed.
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
  // The backward search stops at begin, so the two ends never cross and an all-blank text gives an
  // empty result.
  auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace);
  return std::string(begin, end.base());
}

std::vector<LinkRow> ListLinks(const LinkList& list, const std::string& extension) {
  std::vector<LinkRow> rows;
  std::set<std::string> taken;  // lower-cased
  for (std::size_t i = 0; i < list.links.size() && rows.size() < kMaxListedLinks; ++i) {
    const std::string& link = list.links[i];
    const auto slash = link.find('/');
    if (slash == std::string::npos || slash < 2) continue;
    // Only http and https links can be downloaded.
    if (!kxw::IsHttpUrl(link)) continue;
    const std::string fileName = GetUrlFileName(link);
    if (fileName.empty() || !kxw::EqualsIgnoringAsciiCase(FileExtension(fileName), extension))
      continue;
    if (!taken.insert(kxw::ToAsciiLower(link)).second) continue;
    // names may be shorter than links; a link without a name or with a blank one shows its file
    // name.
    std::string text = TrimControl(i < list.names.size() ? list.names[i] : std::string());
    rows.push_back({fileName, extension, text.empty() ? fileName : text, link, true});
  }
  return rows;
}

}  // namespace fetchwell
