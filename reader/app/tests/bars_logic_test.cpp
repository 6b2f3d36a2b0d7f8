/*
 * Checks the pure logic behind the reader's tool bar and status strip: which buttons spill into
 * the overflow menu at a given width, how the tip-flags file is read and rewritten, how the spread
 * slider maps presses and drags to indexes, and how the status notices rotate and slide.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/codepage.h"
#include "reader/app/status_strip_logic.h"
#include "reader/app/tool_bar_logic.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;
namespace tb = toolbar;

TEST(ToolBarOverflow, ButtonsPastTheRightRoomMoveIntoTheMenu) {
  // The help button, last of the table, ends at 482.
  EXPECT_EQ(tb::FixedPlace(tb::kHelp).right() + 1, 482);
  // At 567 or more nothing is hidden (-1). One pixel less hides entry 8, the help button.
  EXPECT_EQ(tb::FirstHiddenEntry(567), -1);
  EXPECT_EQ(tb::FirstHiddenEntry(566), 8);  // the help button goes first
  EXPECT_EQ(tb::FirstHiddenEntry(330), 3);  // from the next-spread button on
  EXPECT_EQ(tb::FirstHiddenEntry(0), 0);

  std::vector<int> commands;
  // The menu lists buttons from the given entry onward. The -1 case yields an empty menu, matching
  // the "nothing hidden" answer above.
  for (const tb::OverflowEntry& entry : tb::OverflowMenu(1)) commands.push_back(entry.button);
  EXPECT_EQ(commands, (std::vector<int>{tb::kPrevious, tb::kNext, tb::kZoomIn, tb::kZoomOut,
                                        tb::kClip, tb::kHelp}));  // no separators
  EXPECT_TRUE(tb::OverflowMenu(-1).empty());
  // Right-side buttons are placed from the window width: at 800 the close button spans x 781 to
  // 796.
  EXPECT_EQ(tb::RightPlace(tb::kClose, 800), QRect(781, 8, 16, 12));
  EXPECT_EQ(tb::RightPlace(tb::kOverflow, 800), QRect(714, 8, 16, 12));
}

TEST(TipFlags, AMissingFileIsCreatedWithTheDefaults) {
  TempFolder folder;
  const std::string path = (folder / "RunINI.Dat").string();
  // Reading a missing file both returns the defaults and writes them out.
  EXPECT_EQ(tb::ReadTipFlags(path), tb::kNewTipFlags);
  EXPECT_TRUE(std::filesystem::exists(path));
  tb::TipFlags flags = tb::kNewTipFlags;
  flags[0] = tb::kTipDone;
  ASSERT_TRUE(tb::WriteTipFlags(path, flags));
  // Ten bytes are written: the flags as characters, then two zero bytes.
  EXPECT_EQ(ReadFile(path), std::string("A1111111\0\0", 10));

  // A short file keeps the defaults beyond its end; a longer one keeps its tail.
  WriteFile(path, "AA");
  // A two-byte file sets only flags 0 and 1; flag 2 keeps its default '1'.
  EXPECT_EQ(tb::ReadTipFlags(path)[1], 'A');
  EXPECT_EQ(tb::ReadTipFlags(path)[2], '1');
  WriteFile(path, "1A1xxxxxxxTAIL");
  // Bytes beyond the flags, here "TAIL", survive a read and write round trip.
  ASSERT_TRUE(tb::WriteTipFlags(path, tb::ReadTipFlags(path)));
  EXPECT_EQ(ReadFile(path), "1A1xxxxxxxTAIL");
}

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    slider_.SetClientWidth(1003);  // a = 350
    slider_.SetCount(12);
    slider_.SetIndex(0);
  }
  SliderState slider_;
};

TEST_F(SliderTest, TwelveSpreadsStepTwentyFivePixels) {
  EXPECT_EQ(slider_.a(), 350);
  EXPECT_FLOAT_EQ(slider_.step(), 25.0f);
  // The thumb's x is a + 14 - 10.5, truncated to 353 at index 0.
  EXPECT_EQ(slider_.thumbX(), static_cast<int>(350 + 14 - 10.5));
  // A press past the thumb moves one step towards it, not straight to the pressed spot.
  EXPECT_EQ(slider_.StepTowards(slider_.thumbX() + 60), 1);
  slider_.SetIndex(1);
  EXPECT_EQ(slider_.thumbX(), static_cast<int>(350 + 14 + 25 - 10.5));
  EXPECT_EQ(slider_.StepTowards(slider_.thumbX() - 1), 0);
  slider_.SetIndex(11);
  // At the last index, a press beyond the end stays at 11.
  EXPECT_EQ(slider_.StepTowards(slider_.sliderEnd() + 10), 11);  // kept within the spreads
}

TEST_F(SliderTest, ADragCountsStepsFromTheThumbsStart) {
  const int start = slider_.thumbX() + 5;
  // 40 pixels are 1.6 steps of 25; adding 0.5 and truncating gives 2. At 37 pixels, 1.48 + 0.5
  // truncates to 1.
  EXPECT_EQ(slider_.IndexForThumbX(slider_.DraggedThumbX(start + 40, start)), 2);  // 1.6 + 0.5
  EXPECT_EQ(slider_.IndexForThumbX(slider_.DraggedThumbX(start + 37, start)), 1);
  // The dragged thumb is clamped to sliderEnd() - 10.
  EXPECT_EQ(slider_.DraggedThumbX(start + 1000, start), slider_.sliderEnd() - 10);
  EXPECT_EQ(slider_.IndexForThumbX(slider_.DraggedThumbX(start + 1000, start)), 11);
  slider_.SetIndex(5);
  const int from = slider_.thumbX() + 5;
  // From index 5, -60 pixels are -2.4 steps, landing on 3. A large drag clamps to 0.
  EXPECT_EQ(slider_.IndexForThumbX(slider_.DraggedThumbX(from - 60, from)), 3);
  EXPECT_EQ(slider_.IndexForThumbX(slider_.DraggedThumbX(from - 1000, from)), 0);
}

TEST_F(SliderTest, ThePressMustHitTheSliderOrItsThumb) {
  const int y = 10;
  // The live area reaches 14 pixels left of sliderStart() but not 15.
  EXPECT_TRUE(slider_.Reacts({slider_.sliderStart() - 14, y}));
  EXPECT_FALSE(slider_.Reacts({slider_.sliderStart() - 15, y}));
  EXPECT_FALSE(slider_.Reacts({slider_.sliderEnd() + 15, y}));
  // OnThumb also depends on y: 4 is on the thumb, 18 is not.
  EXPECT_TRUE(slider_.OnThumb({slider_.thumbX() + 3, 4}));
  EXPECT_FALSE(slider_.OnThumb({slider_.thumbX() + 3, 18}));
  slider_.SetCount(1);
  // With a single spread the slider ignores presses.
  EXPECT_FALSE(slider_.Reacts({slider_.sliderStart() + 10, y}));
  slider_.Reset();
  EXPECT_EQ(slider_.thumbX(), static_cast<int>(slider_.sliderStart() - 10.5));
}

TEST(NoticeRotation, EachPairShowsForThreeTicksThenTheNextComes) {
  TempFolder folder;
  WriteFile(folder / "DispLine.dat",
            kxw::ToGbk("本期新闻\r\nhttp://a.example/1\r\n第二条\r\nhttp://a.example/2\r\n"));
  NoticeRotation notices;
  notices.Load((folder / "DispLine.dat").string());
  ASSERT_EQ(notices.pairs().size(), 2u);
  std::vector<std::string> shown;
  // Each cycle is four ticks: three show a pair, and the fourth returns false before the next pair
  // comes.
  for (int tick = 0; tick < 9; ++tick) shown.push_back(notices.Tick() ? notices.line1() : "-");
  EXPECT_EQ(shown, (std::vector<std::string>{"本期新闻", "本期新闻", "本期新闻", "-", "第二条",
                                             "第二条", "第二条", "-", "本期新闻"}));
  EXPECT_EQ(notices.line2(), "http://a.example/1");

  // Sliding 5 pixels a tick while it fits: 8 GBK bytes are 48 pixels.
  EXPECT_EQ(notices.tickCount(), 1);
  EXPECT_EQ(notices.TextX(200), 10);
  EXPECT_EQ(notices.TextX(58), 10);
  // The text starts at x 10 while width 58 fits its 48 pixels. At 57 it has slid 5 pixels after
  // one tick.
  EXPECT_EQ(notices.TextX(57), 5);
}

TEST(NoticeRotation, EmptyAndOverlongFilesAreHarmless) {
  TempFolder folder;
  NoticeRotation notices;
  notices.Load((folder / "missing.dat").string());
  for (int tick = 0; tick < 10; ++tick) EXPECT_FALSE(notices.Tick());
  EXPECT_TRUE(notices.line1().empty());

  WriteFile(folder / "empty.dat", "");
  notices.Load((folder / "empty.dat").string());
  EXPECT_TRUE(notices.pairs().empty());

  std::string lines;
  for (int i = 0; i < 251; ++i) lines += "line " + std::to_string(i) + "\n";
  WriteFile(folder / "long.dat", lines);
  notices.Load((folder / "long.dat").string());
  ASSERT_EQ(notices.pairs().size(), NoticeRotation::kMaxPairs);
  EXPECT_EQ(notices.pairs().back().text, "line 198");
  EXPECT_EQ(notices.pairs().back().link, "line 199");
  for (int tick = 0; tick < 1000; ++tick) notices.Tick();
  // Rotation wraps, so the shown pair index stays below the limit.
  EXPECT_LT(notices.shownPair(), NoticeRotation::kMaxPairs);
}

}  // namespace
}  // namespace pagrin
