/*
 * Checks the tone table against worked values of each formula, checks that neutral or disabled
 * settings give the identity, and checks that extreme or non-finite settings from the document
 * pack still give a full table.
 */
#include "reader/render/tone.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

namespace pagrin {
namespace {

// One expected value: the entry at index `entry` of the table built from `tone`, with `name` shown
// when the check fails.
struct EntryCase {
  const char* name;
  ToneSettings tone;
  int entry;
  int expected;
};

TEST(ToneTest, TableEntriesFollowTheFormulas) {
  const std::vector<EntryCase> cases = {
      {"brightness 20", {1, 1.0, 20, 0}, 100, 120},
      {"brightness 20 limited", {1, 1.0, 20, 0}, 220, 255},  // 264 is limited
      {"brightness -50", {1, 1.0, -50, 0}, 255, 128},        // 127.5 rounds up
      {"contrast 14 limited", {1, 1.0, 0, 14}, 0, 0},        // -17.92
      {"contrast 14", {1, 1.0, 0, 14}, 200, 210},            // 210.08
      {"contrast 14 centre", {1, 1.0, 0, 14}, 128, 128},
      {"gamma 2", {1, 2.0, 0, 0}, 64, 128},  // sqrt(64 / 255) x 255 = 127.75
      {"gamma 2 black", {1, 2.0, 0, 0}, 0, 0},
      {"gamma 2 white", {1, 2.0, 0, 0}, 255, 255},
      // Brightness, then contrast, then gamma: 100 -> 120 -> 118.88 -> 119 -> ...
      {"brightness then contrast", {1, 1.0, 20, 14}, 100, 119},
      {"all three", {1, 2.0, 20, 14}, 100, 174},  // sqrt(119 / 255) x 255 = 174.2
      {"disabled", {0, 2.0, 20, 14}, 100, 100},
  };
  for (const EntryCase& c : cases) {
    EXPECT_EQ(BuildToneTable(c.tone)[static_cast<std::size_t>(c.entry)], c.expected) << c.name;
  }
}

// For every case whose settings change nothing, the whole table must be the identity. That
// includes the disabled case with non-neutral values, because `enabled` alone decides it.
TEST(ToneTest, NeutralOrDisabledSettingsChangeNothing) {
  struct Case {
    ToneSettings tone;
    bool changes;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{1, 1.0, 0, 0}, false},
      {{0, 0.5, 30, 30}, false},
      {{1, 0.5, 0, 0}, true},
      {{1, 1.0, 1, 0}, true},
      {{1, 1.0, 0, -1}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToneChangesSomething(c.tone), c.changes);
    if (!c.changes) {
      const ToneTable table = BuildToneTable(c.tone);
      // ASSERT ends the test at the first entry that differs, instead of reporting up to 256
      // failures.
      for (int i = 0; i < 256; ++i) ASSERT_EQ(table[static_cast<std::size_t>(i)], i);
    }
  }
}

// The size check holds by the array type, so the loop's real test is that each build runs to its
// end.
TEST(ToneTest, ExtremeSettingsStayWithinTheByteRange) {
  // Tone values come from the document pack: none of these may overflow or be undefined.
  const std::vector<ToneSettings> cases = {
      {1, 1.0, INT_MAX, 0},
      {1, 1.0, INT_MIN, INT_MIN},
      {1, 1.0, 0, INT_MAX},
      {1, 0.0, 0, 0},
      {1, -3.0, 0, 0},
      {1, std::numeric_limits<double>::quiet_NaN(), 0, 0},
      {1, std::numeric_limits<double>::infinity(), 0, 0},
  };
  for (const ToneSettings& tone : cases) {
    const ToneTable table = BuildToneTable(tone);
    EXPECT_EQ(table.size(), 256u);
  }
  // INT_MAX plus 100, taken as a double, gives a factor of about 2.1e7, so entry 1 goes far above
  // 255 and is limited to 255. INT_MIN gives a negative factor, so entry 200 goes below zero and
  // is limited to 0.
  EXPECT_EQ(BuildToneTable({1, 1.0, INT_MAX, 0})[1], 255);
  EXPECT_EQ(BuildToneTable({1, 1.0, INT_MIN, 0})[200], 0);
}

}  // namespace
}  // namespace pagrin
