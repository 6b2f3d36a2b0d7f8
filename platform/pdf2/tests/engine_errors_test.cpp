/*
 * Checks how engine error reports are written and how they reach the installed output.
 * FormatEngineError builds the text, and PdfEngineErrorSink passes it on unless the shared poppler
 * parameters are quiet. A parse of a broken file shows poppler's own errors arriving in the same
 * form. Each test that installs an output with SetEngineErrorOutput clears it again at its end,
 * because the lambda captures a local vector by reference.
 */
#include "platform/pdf2/engine_errors.h"

#include <GlobalParams.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pdf2/pdf_raster.h"
#include "tests/support/test_folder.h"

namespace pdf2 {
namespace {

struct FormatCase {
  long long position;
  std::string message;
  std::string expected;
};

// A negative position drops the parenthesised position altogether, while zero still shows it.
// Trailing spaces, tabs and line ends are trimmed before the CRLF is added, so an empty message
// still gets the prefix and the line break.
TEST(EngineErrorsTest, FormatsPrefixTrimsAndEndsWithCrLf) {
  const std::vector<FormatCase> cases = {
      {1234, "Illegal character '>'", "Error (1234): Illegal character '>'\r\n"},
      {0, "Bad xref", "Error (0): Bad xref\r\n"},
      {-1, "No font in show", "Error: No font in show\r\n"},
      {7, "trailing blanks \t\r\n  ", "Error (7): trailing blanks\r\n"},
      {-1, "", "Error: \r\n"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatEngineError(c.position, c.message), c.expected) << c.message;
  }
}

// The 6000 characters come out as 4095, and the CRLF is appended after the cut rather than lost
// with it.
TEST(EngineErrorsTest, LongMessageIsCutAndStillGetsItsLineBreak) {
  const std::string report = FormatEngineError(5, std::string(6000, 'x'));
  EXPECT_EQ(report, "Error (5): " + std::string(4095, 'x') + "\r\n");
}

TEST(EngineErrorsTest, SinkReportsUnlessTheParametersAreQuiet) {
  std::vector<std::string> reports;
  SetEngineErrorOutput([&](const std::string& report) { reports.push_back(report); });
  PdfRasterDocument document;  // creates the shared parameters
  PdfEngineErrorSink(1234, "Something broke\n");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "Error (1234): Something broke\r\n");

  // Quiet is set on the shared parameters, which exist only while a user such as the document
  // above is alive.
  globalParams->setErrQuiet(true);
  PdfEngineErrorSink(1, "hidden");
  EXPECT_EQ(reports.size(), 1u);
  SetEngineErrorOutput({});
}

TEST(EngineErrorsTest, PopplerErrorsArriveThroughTheSink) {
  kxw::test::TempFolder folder;
  const auto path = folder / "broken.pdf";
  kxw::test::WriteFile(path, "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer\n%%EOF\n");
  std::vector<std::string> reports;
  SetEngineErrorOutput([&](const std::string& report) { reports.push_back(report); });
  PdfRasterDocument document;
  EXPECT_FALSE(document.Open(path.string()));
  ASSERT_FALSE(reports.empty());
  for (const std::string& report : reports) {
    // An rfind that starts at 0 can only match at the beginning, so this checks that each report
    // starts with "Error".
    EXPECT_EQ(report.rfind("Error", 0), 0u) << report;
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n") << report;
  }
  SetEngineErrorOutput({});
}

}  // namespace
}  // namespace pdf2
