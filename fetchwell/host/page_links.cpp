#include "fetchwell/host/page_links.h"

#include <cstdio>
#include <fstream>

#include "common/codepage.h"
#include "common/profile.h"

namespace fetchwell::host {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\0';
}

}  // namespace

std::string FoldBlanks(const std::string& text) {
  std::string folded;
  for (char c : text) {
    if (!IsBlank(c))
      folded += c;
    else if (!folded.empty() && folded.back() != ' ')
      folded += ' ';
  }
  if (!folded.empty() && folded.back() == ' ') folded.pop_back();
  return folded;
}

bool WriteHandOver(const std::string& handOverPath, const std::string& pageTextFile,
                   const LoadedPage& page, bool autoexec) {
  {
    std::ofstream text(pageTextFile, std::ios::binary | std::ios::trunc);
    text << kxw::ToGbk(page.text);
    if (!text) return false;
  }
  std::remove(handOverPath.c_str());
  bool ok =
      kxw::WriteProfileString(handOverPath, "MAIN", "LocalUrl", page.url) &&
      kxw::WriteProfileString(handOverPath, "MAIN", "LocalTitle", FoldBlanks(page.title)) &&
      kxw::WriteProfileString(handOverPath, "MAIN", "SoureFile", pageTextFile) &&
      kxw::WriteProfileString(handOverPath, "MAIN", "Autoexec", autoexec ? "1" : "0") &&
      kxw::WriteProfileString(handOverPath, "MAIN", "Count", std::to_string(page.links.size()));
  for (std::size_t n = 0; ok && n < page.links.size(); ++n) {
    const std::string section = "URL" + std::to_string(n);
    ok = kxw::WriteProfileString(handOverPath, section, "strUrl", page.links[n].url) &&
         kxw::WriteProfileString(handOverPath, section, "UrlName", FoldBlanks(page.links[n].text));
  }
  return ok;
}

}  // namespace fetchwell::host
