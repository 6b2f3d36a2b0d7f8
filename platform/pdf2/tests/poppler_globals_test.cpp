/*
 * Checks the lifetime of the shared poppler parameters and where they load encoding data from.
 * PopplerGlobalsUsers counts live renderers of both kinds: the first one creates globalParams and
 * the last one destroys it. A renderer made after that teardown sets the parameters up again and
 * can still decode Chinese text.
 */
#include "platform/pdf2/poppler_globals.h"

#include <GlobalParams.h>
#include <goo/GooString.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/pdf2/pdf_raster.h"
#include "platform/pdf2/quillrend.h"
#include "platform/pdf2/tests/pdf_fixtures.h"
#include "tests/support/test_folder.h"

namespace pdf2 {
namespace {

TEST(PopplerGlobalsTest, FirstUserCreatesLastUserDestroys) {
  EXPECT_EQ(PopplerGlobalsUsers(), 0);
  EXPECT_FALSE(PopplerGlobalsExist());
  {
    auto first = std::make_unique<PdfRasterDocument>();
    EXPECT_EQ(PopplerGlobalsUsers(), 1);
    ASSERT_TRUE(PopplerGlobalsExist());
    // The pointer is kept to show that the second renderer reuses the same object rather than
    // making its own.
    const GlobalParams* shared = globalParams.get();
    {
      Cquillrend second;  // the other renderer shares the same parameters
      EXPECT_EQ(PopplerGlobalsUsers(), 2);
      EXPECT_EQ(globalParams.get(), shared);
    }
    EXPECT_EQ(PopplerGlobalsUsers(), 1);
    EXPECT_TRUE(PopplerGlobalsExist());
  }
  EXPECT_EQ(PopplerGlobalsUsers(), 0);
  EXPECT_FALSE(PopplerGlobalsExist());

  // A later renderer sets them up anew and draws with them.
  kxw::test::TempFolder folder;
  kxw::test::WriteFile(folder / "page.pdf", test::MakePdf({test::ChinesePage()}));
  PdfRasterDocument again;
  EXPECT_TRUE(PopplerGlobalsExist());
  ASSERT_TRUE(again.Open((folder / "page.pdf").string()));
  // Drawing ChinesePage after a full teardown shows that the recreated parameters still find CMaps
  // and substitute fonts; more than 500 dark pixels means glyphs were drawn.
  const QImage page = again.RenderSlice(1, 0, 72, 72, 0, 0, 300, 120);
  EXPECT_GT(test::CountDarkPixels(page, page.rect()), 500);
}

TEST(PopplerGlobalsTest, EncodingDataComesFromBesideTheProgramElseFromTheSystem) {
  kxw::test::TempFolder program;
  // Without a data/cMap folder beside the program, or with no program folder at all, the system's
  // poppler data is used. The folder beside the program wins once cMap exists in it.
  EXPECT_EQ(EncodingDataFolder(program.path().string()), "/usr/share/poppler");
  EXPECT_EQ(EncodingDataFolder(""), "/usr/share/poppler");
  std::filesystem::create_directories(program / "data" / "cMap");
  EXPECT_EQ(EncodingDataFolder(program.path().string()), (program / "data").string());
}

TEST(PopplerGlobalsTest, SystemEncodingDataIsLoaded) {
  PdfRasterDocument document;
  // The Chinese encodings of poppler-data are known, so Chinese text can be decoded.
  const GooString collection("Adobe-GB1");
  const GooString cmap("UniGB-UCS2-H");
  // getCMap gives null when the collection's CMap cannot be found in the loaded data.
  EXPECT_NE(globalParams->getCMap(&collection, &cmap), nullptr);
}

}  // namespace
}  // namespace pdf2
