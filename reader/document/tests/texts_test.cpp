/*
 * Tests the text helpers of the document reader. ParseDocumentFileName splits a pack file name
 * into name, date and id. FindReadingState and ParseToneText read the zoom and tone from saved
 * lines, and BuildSettingsText and BuildOpeningRecord write records back. AtoI, AtoF and
 * FormatFixed6 are expected to read and print numbers as the C library does.
 */
#include <gtest/gtest.h>

#include "reader/document/c_numbers.h"
#include "reader/document/document_name.h"
#include "reader/document/reading_state.h"

namespace {

// The date must be followed by an id or by the end of a name that has no extension. A date at the
// end of a named file, or one preceded by "-", leaves the whole stem as the name. The extension is
// dropped in either case, backslash paths are split too, and a dot in a folder name is not taken
// as an extension.
TEST(DocumentName, SplitsNameDateAndIdOnlyForADatedName) {
  struct Case {
    const char* path;
    const char* bn;
    const char* bd;
    const char* bi;
  } cases[] = {
      {"/down/晨报2011-02-13A01.KXW", "晨报", "2011-02-13", "A01"},
      {"/down/Index.KXW", "Index", "", ""},
      {"/down/ab-2011-02-13.KXW", "ab-2011-02-13", "", ""},
      {"/down/news2005-01-01.KXW", "news2005-01-01", "", ""},
      {"/down/daily2012-05-0", "daily", "2012-05-0", ""},
      {"D:\\Issues\\Sun2010-12-31B2.kxw", "Sun", "2010-12-31", "B2"},
      {"/a.b/noext", "noext", "", ""},
  };
  for (const auto& c : cases) {
    const pagrin::DocumentName name = pagrin::ParseDocumentFileName(c.path);
    EXPECT_EQ(name.bn, c.bn) << c.path;
    EXPECT_EQ(name.bd, c.bd) << c.path;
    EXPECT_EQ(name.bi, c.bi) << c.path;
  }
}

TEST(ReadingState, TheFirstMatchingLineWithThreeFieldsGivesZoomAndTone) {
  // Lines read "name;zoom;gamma;contrast;brightness". A line with only two fields is skipped, and
  // the first full match wins over the later one.
  const std::vector<std::string> lines = {"其他;100;1;1;1", "晨报;80", "晨报;250;1.5;10;-20",
                                          "晨报;300;1;1;1"};
  const auto state = pagrin::FindReadingState(lines, "晨报");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->zoom, 250);
  // The tone text reorders the fields to "1#brightness#contrast#gamma".
  EXPECT_EQ(state->toneText, "1#-20#10#1.5");
  // The settings text joins name, zoom, gamma printed to six decimals, contrast and brightness
  // with "##".
  EXPECT_EQ(pagrin::BuildSettingsText("晨报", 250, state->toneText),
            "晨报##250##1.500000##10##-20");

  const auto short_line = pagrin::FindReadingState({"晨报;120;2"}, "晨报");
  ASSERT_TRUE(short_line);
  // A line with three fields leaves brightness and contrast empty in the tone text.
  EXPECT_EQ(short_line->toneText, "1###2");
  EXPECT_FALSE(pagrin::FindReadingState({"晨报;80"}, "晨报"));
  EXPECT_FALSE(pagrin::FindReadingState({}, "晨报"));
}

TEST(ReadingState, ToneValuesOutOfRangeBecomeNeutral) {
  struct Case {
    const char* text;
    int enabled, brightness, contrast;
    double gamma;
  } cases[] = {
      {"1#-20#10#1.5", 1, -20, 10, 1.5},
      {"1#150#10#7", 1, 0, 10, 1.0},
      {"1#-100#100#0.1", 1, -100, 100, 0.1},
      {"1#-101#101#0.09", 1, 0, 0, 1.0},
      {"0#5#5#2", 1, 5, 5, 2.0},
      {"1#5#5", 0, 0, 0, 1.0},
      {"", 0, 0, 0, 1.0},
      {"/down/p1.pdf", 0, 0, 0, 1.0},
  };
  for (const auto& c : cases) {
    const pagrin::ToneSettings tone = pagrin::ParseToneText(c.text);
    EXPECT_EQ(tone.enabled, c.enabled) << c.text;
    EXPECT_EQ(tone.brightness, c.brightness) << c.text;
    EXPECT_EQ(tone.contrast, c.contrast) << c.text;
    EXPECT_DOUBLE_EQ(tone.gamma, c.gamma) << c.text;
  }
  // An empty tone text writes gamma 1.000000 and zeros.
  EXPECT_EQ(pagrin::BuildSettingsText("N", 360, ""), "N##360##1.000000##0##0");
}

TEST(ReadingState, OpeningRecordFields) {
  EXPECT_EQ(pagrin::BuildOpeningRecord("晨报", "2011-02-13", 8, 1016, 600, "2024-03-01", 360),
            "PROT#晨报#2011-02-13#8#1016#600#2024-03-01#360;");
}

// Out-of-range integers clamp to the int limits, and "+-1" reads as 0.
TEST(CNumbers, ReadAndWriteAsTheCLibraryDoes) {
  EXPECT_EQ(pagrin::AtoI("  -42abc"), -42);
  EXPECT_EQ(pagrin::AtoI("abc"), 0);
  EXPECT_EQ(pagrin::AtoI("+7"), 7);
  EXPECT_EQ(pagrin::AtoI("99999999999"), 2147483647);
  EXPECT_EQ(pagrin::AtoI("-99999999999"), -2147483647 - 1);
  EXPECT_DOUBLE_EQ(pagrin::AtoF(" 1.5x"), 1.5);
  EXPECT_DOUBLE_EQ(pagrin::AtoF("-0.25"), -0.25);
  EXPECT_DOUBLE_EQ(pagrin::AtoF("x"), 0.0);
  EXPECT_DOUBLE_EQ(pagrin::AtoF("+-1"), 0.0);
  EXPECT_EQ(pagrin::FormatFixed6(1.5), "1.500000");
  EXPECT_EQ(pagrin::FormatFixed6(-0.1), "-0.100000");
}

}  // namespace
