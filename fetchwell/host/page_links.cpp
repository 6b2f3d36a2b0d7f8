#include "fetchwell/host/page_links.h"

#include "common/codepage.h"
#include "common/profile.h"

namespace fetchwell::host {

namespace {

// The NUL character also counts as a blank, so an embedded zero folds like a space.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\0';
}

void AddKey(std::string& text, const char* key, const std::string& value) {
  // Every value is folded before the GBK conversion, paths and the page address included, so a
  // line break in a value can never split its key line.
  text += std::string(key) + "=" + kxw::ToGbk(FoldBlanks(value)) + "\r\n";
}

}  // namespace

// A blank is added only after a kept character, so leading runs vanish, and the single trailing
// blank is removed below. Example: "  a\t\nb " gives "a b".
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
  // The page text is written first; if that write fails, no hand-over file is written at all.
  if (!kxw::ReplaceFileBytes(pageTextFile, kxw::ToGbk(page.text))) return false;
  std::string text = "[MAIN]\r\n";
  AddKey(text, "LocalUrl", page.url);
  AddKey(text, "LocalTitle", page.title);
  AddKey(text, "SoureFile", pageTextFile);
  AddKey(text, "Autoexec", autoexec ? "1" : "0");
  AddKey(text, "Count", std::to_string(page.links.size()));
  // Sections run from [URL0] to [URL{Count-1}], in page order.
  for (std::size_t n = 0; n < page.links.size(); ++n) {
    text += "[URL" + std::to_string(n) + "]\r\n";
    AddKey(text, "strUrl", page.links[n].url);
    AddKey(text, "UrlName", page.links[n].text);
  }
  return kxw::ReplaceFileBytes(handOverPath, text);
}

}  // namespace fetchwell::host
