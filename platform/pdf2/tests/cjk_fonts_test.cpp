/*
 * Tests the Chinese font table, the choice of installed file, registration with poppler and the
 * fallback rule. The file-choice test fills a temporary font root one file at a time and checks
 * that the font's own candidate wins, then the general fonts in list order. The registration tests
 * depend on the fonts installed on the machine and on shared parameters created by a
 * PdfRasterDocument.
 */
#include "platform/pdf2/cjk_fonts.h"

#include <GlobalParams.h>
#include <goo/GooString.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "platform/pdf2/pdf_raster.h"
#include "tests/support/test_folder.h"

namespace pdf2 {
namespace {

// Reads poppler's global parameters, so it needs a live PdfRasterDocument or another user holding
// them.
std::string RegisteredFile(const std::string& name) {
  std::unique_ptr<GooString> path(globalParams->findFontFile(name));
  return path ? path->toStr() : "";
}

TEST(CjkFontsTest, TableHoldsTheSixFontsInOrder) {
  std::vector<std::string_view> names;
  for (const CjkDisplayFont& font : cjkDisplayFontTable()) names.push_back(font.name);
  EXPECT_EQ(names,
            (std::vector<std::string_view>{"宋体", "隶书", "楷体", "黑体", "幼圆", "仿宋_GB2312"}));
}

TEST(CjkFontsTest, InstalledFileIsTheFirstCandidateElseAGeneralChineseFont) {
  kxw::test::TempFolder root;
  const CjkDisplayFont kai{"楷体", {"arphic/ukai.ttc"}};
  // No files yet, so the result is empty.
  EXPECT_EQ(InstalledFontFile(kai, root.path().string()), "");

  std::filesystem::create_directories(root / "wqy");
  kxw::test::WriteFile(root / "wqy" / "wqy-microhei.ttc", "font");
  // Only Micro Hei is present, so it is chosen although Zen Hei comes first in the general list.
  EXPECT_EQ(InstalledFontFile(kai, root.path().string()),
            (root / "wqy" / "wqy-microhei.ttc").string());

  kxw::test::WriteFile(root / "wqy" / "wqy-zenhei.ttc", "font");
  // With Zen Hei present it takes precedence, following the general list's order.
  EXPECT_EQ(InstalledFontFile(kai, root.path().string()),
            (root / "wqy" / "wqy-zenhei.ttc").string());

  std::filesystem::create_directories(root / "arphic");
  kxw::test::WriteFile(root / "arphic" / "ukai.ttc", "font");
  // The font's own candidate now beats every general font.
  EXPECT_EQ(InstalledFontFile(kai, root.path().string()), (root / "arphic" / "ukai.ttc").string());
}

TEST(CjkFontsTest, EveryFontIsRegisteredUnderItsGbkAndUtf8Names) {
  // Held through the loop so the parameters, with the fonts registered, stay alive.
  PdfRasterDocument document;  // sets up the shared parameters
  for (const CjkDisplayFont& font : cjkDisplayFontTable()) {
    const std::string expected = InstalledFontFile(font);
    ASSERT_FALSE(expected.empty()) << "no Chinese font installed (fonts-wqy-zenhei)";
    const std::string utf8(font.name);
    EXPECT_EQ(RegisteredFile(kxw::ToGbk(utf8)), expected) << utf8;
    EXPECT_EQ(RegisteredFile(utf8), expected) << utf8;
  }
}

// The set-up script installs the fonts that the table names first: each font with its own
// candidate gets that file on this machine, not the general fallback.
TEST(CjkFontsTest, TheSetUpScriptInstallsEveryNamedCandidate) {
  int named = 0;
  for (const CjkDisplayFont& font : cjkDisplayFontTable()) {
    if (font.candidates.empty()) continue;
    ++named;
    const std::string expected =
        (std::filesystem::path(kSystemFontRoot) / font.candidates.front()).string();
    EXPECT_EQ(InstalledFontFile(font), expected)
        << font.name << ": fonts-arphic-ukai and fonts-arphic-uming are installed by setup.sh";
  }
  // 宋体, 楷体 and 仿宋_GB2312 carry candidates; the other three have none.
  EXPECT_EQ(named, 3);
}

struct FallbackCase {
  std::string name;
  bool cid;
  std::string expected;
};

TEST(CjkFontsTest, UnregisteredCidFontsFallBackToSongti) {
  const std::set<std::string> registered = {"黑体", "Arial"};
  // Registration here is membership in a fixed set, so the cases need no poppler parameters.
  const auto isRegistered = [&](const std::string& name) { return registered.count(name) > 0; };
  const std::vector<FallbackCase> cases = {
      {"", true, ""},          // a font without a name gets none
      {"黑体", true, "黑体"},  // registered under its name
      {"Arial", false, "Arial"},
      {"SimSun", true, "宋体"},  // CID, not registered
      {"STKaiti,Bold", true, "宋体"},
      {"Garamond", false, ""},  // left to poppler's own substitution
  };
  for (const FallbackCase& c : cases) {
    EXPECT_EQ(findDisplayFontWithCjkFallback(c.name, c.cid, isRegistered), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace pdf2
