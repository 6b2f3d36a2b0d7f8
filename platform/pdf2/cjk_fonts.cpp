/*
 * Maps the Chinese font names that PDF files leave unembedded to installed TrueType files, and
 * registers these mappings in poppler's globalParams, which must exist before any of this runs.
 * RegisterCjkDisplayFonts registers each table font under its GBK and UTF-8 spellings, with the
 * file chosen by InstalledFontFile. RegisterPageFontFallbacks works per page: it collects the
 * page's unembedded fonts through its resources and nested forms. It asks
 * findDisplayFontWithCjkFallback which display font each is drawn with, and registers that display
 * font's file under the unembedded font's own name.
 */
#include "platform/pdf2/cjk_fonts.h"

#include <GlobalParams.h>
#include <Object.h>  // first: it brings Dict.h and Array.h in the order they need
#include <PDFDoc.h>
#include <Page.h>
#include <goo/GooString.h>

#include <filesystem>
#include <memory>
#include <set>

#include "common/codepage.h"

namespace pdf2 {
namespace {

// Tried in this order for a table font none of whose own candidates is installed.
const std::vector<std::string_view> kGeneralChineseFonts = {
    "wqy/wqy-zenhei.ttc", "wqy/wqy-microhei.ttc", "droid/DroidSansFallbackFull.ttf"};

// Uses the error_code overload, so a path the file system cannot examine counts as absent rather
// than throwing; empty when no file exists.
std::string FirstExisting(const std::vector<std::string_view>& files, std::string_view root) {
  for (std::string_view file : files) {
    const std::filesystem::path path = std::filesystem::path(root) / file;
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) return path.string();
  }
  return "";
}

// A font of a page's resources that the page does not carry itself.
struct UnembeddedFont {
  std::string name;
  // True for a Type0 font, which findDisplayFontWithCjkFallback sends to "宋体" when no display font
  // is registered under its name.
  bool cid = false;
};

// A missing or non-dictionary descriptor counts as having no font file, so such a font is noted as
// unembedded.
bool HasFontFile(const Object& descriptor) {
  if (!descriptor.isDict()) return false;
  for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
    if (descriptor.dictLookup(key).isStream()) return true;
  }
  return false;
}

// A composite (Type0) font is a CID font; its glyphs come from its first descendant.
void NoteFont(const Object& font, std::vector<UnembeddedFont>& fonts) {
  if (!font.isDict()) return;
  const Object name = font.dictLookup("BaseFont");
  if (!name.isName()) return;
  const bool cid = font.dictLookup("Subtype").isName("Type0");
  Object described = font.dictLookup("FontDescriptor");
  // For Type0 the top-level descriptor is replaced by the first descendant's; a Type0 font without
  // a dictionary as its first descendant is not noted at all.
  if (cid) {
    const Object descendants = font.dictLookup("DescendantFonts");
    if (!descendants.isArray() || descendants.arrayGetLength() < 1) return;
    const Object descendant = descendants.arrayGet(0);
    if (!descendant.isDict()) return;
    described = descendant.dictLookup("FontDescriptor");
  } else if (font.dictLookup("Subtype").isName("Type3")) {
    return;  // drawn by the page itself
  }
  // The same font can be noted more than once when several resource dictionaries list it.
  if (!HasFontFile(described)) fonts.push_back({name.getName(), cid});
}

// The fonts of a resource dictionary and of the forms it draws (each form once).
void CollectFonts(Dict* resources, std::set<int>& formsSeen, int depth,
                  std::vector<UnembeddedFont>& fonts) {
  // Depth above 16 stops recursion through nested forms; formsSeen stops loops and repeats among
  // indirect objects.
  if (!resources || depth > 16) return;
  const Object fontDict = resources->lookup("Font");
  if (fontDict.isDict()) {
    for (int i = 0; i < fontDict.dictGetLength(); ++i) NoteFont(fontDict.dictGetVal(i), fonts);
  }
  const Object forms = resources->lookup("XObject");
  if (!forms.isDict()) return;
  for (int i = 0; i < forms.dictGetLength(); ++i) {
    const Object& reference = forms.dictGetValNF(i);
    // Only indirect objects are tracked, by object number; an object written directly in the
    // dictionary has no number and is visited every time it appears.
    if (reference.isRef() && !formsSeen.insert(reference.getRefNum()).second) continue;
    const Object form = forms.dictGetVal(i);
    if (!form.isStream() || !form.streamGetDict()->lookup("Subtype").isName("Form")) continue;
    const Object formResources = form.streamGetDict()->lookup("Resources");
    if (formResources.isDict()) {
      CollectFonts(formResources.getDict(), formsSeen, depth + 1, fonts);
    }
  }
}

std::string RegisteredFile(const std::string& fontName) {
  // The returned string is owned here through unique_ptr; null means the name has no registered
  // file.
  std::unique_ptr<GooString> path(globalParams->findFontFile(fontName));
  return path ? path->toStr() : "";
}

void Register(const std::string& fontName, const std::string& file) {
  const GooString name(fontName);
  const GooString path(file);
  globalParams->addFontFile(&name, &path);
}

}  // namespace

const std::vector<CjkDisplayFont>& cjkDisplayFontTable() {
  // The three entries without candidates always get a general Chinese font when one is installed.
  static const std::vector<CjkDisplayFont> table = {
      {"宋体", {"arphic/uming.ttc"}},
      {"隶书", {}},
      {"楷体", {"arphic/ukai.ttc"}},
      {"黑体", {}},
      {"幼圆", {}},
      {"仿宋_GB2312", {"arphic/uming.ttc"}},
  };
  return table;
}

std::string InstalledFontFile(const CjkDisplayFont& font, std::string_view fontRoot) {
  std::string file = FirstExisting(font.candidates, fontRoot);
  // For 楷体 with arphic/ukai.ttc missing and only wqy/wqy-microhei.ttc installed, the result is
  // <root>/wqy/wqy-microhei.ttc.
  return file.empty() ? FirstExisting(kGeneralChineseFonts, fontRoot) : file;
}

void RegisterCjkDisplayFonts() {
  for (const CjkDisplayFont& font : cjkDisplayFontTable()) {
    const std::string file = InstalledFontFile(font);
    if (file.empty()) continue;
    const std::string utf8(font.name);
    // Fonts with no installed file are skipped above, so their names stay unregistered.
    Register(kxw::ToGbk(utf8), file);
    Register(utf8, file);
  }
}

// Registration is asked of isRegistered, so the choice itself reads no global state.
std::string findDisplayFontWithCjkFallback(
    const std::string& fontName, bool isCidFont,
    const std::function<bool(const std::string&)>& isRegistered) {
  if (fontName.empty()) return "";
  if (isRegistered(fontName)) return fontName;
  if (isCidFont) return std::string(kFallbackDisplayFont);
  return "";
}

void RegisterPageFontFallbacks(PDFDoc& document, int page) {
  // Pages are numbered from 1; a page out of range registers nothing.
  if (page < 1 || page > document.getNumPages()) return;
  Page* pageObject = document.getPage(page);
  if (!pageObject) return;
  std::vector<UnembeddedFont> fonts;
  std::set<int> formsSeen;
  CollectFonts(pageObject->getResourceDict(), formsSeen, 0, fonts);
  const auto isRegistered = [](const std::string& name) { return !RegisteredFile(name).empty(); };
  for (const UnembeddedFont& font : fonts) {
    const std::string display = findDisplayFontWithCjkFallback(font.name, font.cid, isRegistered);
    // Skips fonts with no display font, and fonts already registered under their own name.
    if (display.empty() || display == font.name) continue;
    // Example: an unregistered CID font "SimSun" gets "宋体"; if RegisterCjkDisplayFonts registered
    // a file for "宋体", that file is now registered as "SimSun" too.
    const std::string file = RegisteredFile(display);
    if (!file.empty()) Register(font.name, file);
  }
}

}  // namespace pdf2
