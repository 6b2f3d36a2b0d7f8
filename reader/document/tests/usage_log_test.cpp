/*
 * Tests UsageLog against a clock that is moved by hand. Each test has its own Clk.dat and
 * SetRead.ini in a TempFolder. Logged reads the log file back from GBK, so the checks compare
 * plain text.
 */
#include "reader/document/usage_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "common/codepage.h"
#include "common/profile.h"
#include "tests/support/test_folder.h"

namespace {

using kxw::test::TempFolder;

// A clock that the test moves by hand.
struct ManualClock {
  std::int64_t now = 1700000000;
  pagrin::UsageLog::Clock Function() {
    // The function refers back to this clock, so the clock must outlive the log that calls it.
    return [this] { return now; };
  }
};

// Times are printed through the same local-time helper, so the expectations hold in any time zone.
std::string TimeOfDay(std::int64_t seconds) { return pagrin::LocalTimeText(seconds, "%H:%M:%S"); }

class UsageLogTest : public ::testing::Test {
 protected:
  UsageLogTest() : log_(clock_.Function()) { log_.SetFiles(logFile_, settingsFile_); }
  std::string Logged() const { return kxw::FromGbk(kxw::test::ReadFile(logFile_)); }

  TempFolder folder_;
  // This initializer uses folder_, so folder_ must stay declared above it.
  std::string logFile_ = (folder_ / "Clk.dat").string();
  std::string settingsFile_ = (folder_ / "SetRead.ini").string();
  ManualClock clock_;
  // It is declared after clock_, so clock_ exists when the constructor reads the time.
  pagrin::UsageLog log_;
};

TEST_F(UsageLogTest, OpeningRecordAtOnceThenActionsBufferedUntilExit) {
  log_.StartDocument("PROT#晨报#2011-02-13#8#1016#600#2024-03-01#360;");
  EXPECT_EQ(Logged(), "PROT#晨报#2011-02-13#8#1016#600#2024-03-01#360;");

  clock_.now += 7;
  log_.LogReadingAction("右翻", 1, "A01", 700, 300, 700, 300);
  // Spread index 1 is logged as 2, and 7 seconds have passed since StartDocument.
  const std::string first = "右翻#2#" + TimeOfDay(clock_.now) + "#7#700#300#700#300;";
  clock_.now += 2;
  log_.LogReadingAction("放大", 1, "A01", 10, 20, 30, 40);
  const std::string second = "放大#2#" + TimeOfDay(clock_.now) + "#2#10#20#30#40;";
  EXPECT_EQ(Logged(), "PROT#晨报#2011-02-13#8#1016#600#2024-03-01#360;") << "still buffered";
  EXPECT_EQ(kxw::FromGbk(log_.Buffer()), first + second);

  // "EXIT" writes the two buffered records after the opening record, then its own record, and
  // empties the buffer.
  log_.LogReadingAction("EXIT", 1, "A01", 0, 0, 0, 0);
  const std::string exit = "EXIT#2#" + TimeOfDay(clock_.now) + "#0#0#0#0#0;";
  EXPECT_EQ(Logged(), "PROT#晨报#2011-02-13#8#1016#600#2024-03-01#360;" + first + second + exit);
  EXPECT_TRUE(log_.Buffer().empty());
}

// A number of `digits` nines (1 to 9 digits).
int Nines(int digits) {
  int n = 0;
  for (int i = 0; i < digits; ++i) n = n * 10 + 9;
  return n;
}

TEST_F(UsageLogTest, ExactlyAtTheLimitTheBufferWaits) {
  // With the clock standing still, "缩小#1#HH:MM:SS#0#a#b#c#d;" takes 22 GBK bytes plus the
  // digits of its four numbers: 26 to 58 bytes.
  while (1024 - log_.Buffer().size() > 58) log_.LogReadingAction("缩小", 0, "", 1, 2, 0, 0);
  // The loop leaves between 33 and 58 bytes of room, and the digits left over are split over four
  // numbers of 1 to 9 digits each. A room of 50 gives 28 digits: 9, 9, 9, 1.
  int digits = static_cast<int>(1024 - log_.Buffer().size()) - 22;
  int numbers[4];
  for (int i = 0; i < 4; ++i) {
    const int here = std::min(9, digits - (3 - i));
    numbers[i] = Nines(here);
    digits -= here;
  }
  log_.LogReadingAction("缩小", 0, "", numbers[0], numbers[1], numbers[2], numbers[3]);
  ASSERT_EQ(log_.Buffer().size(), 1024u);
  // A buffer of exactly 1,024 bytes is not yet past the limit, so nothing is written.
  EXPECT_FALSE(std::filesystem::exists(logFile_));
  log_.LogReadingAction("缩小", 0, "", 1, 2, 0, 0);
  EXPECT_TRUE(log_.Buffer().empty());
  // The file holds 1,024 bytes plus the new 26-byte record, 1,050 in all.
  EXPECT_EQ(kxw::test::ReadFile(logFile_).size(), 1050u);
}

TEST_F(UsageLogTest, PageTurnsKeepTheReadingPositionOtherActionsDoNot) {
  struct Case {
    const char* action;
    bool stored;
  } cases[] = {{"右翻", true}, {"左翻", true}, {"跳翻", true}, {"放大", false}, {"缩小", false}};
  // The spread index rises with each case, so a stale ReadPagePos from an earlier case would be
  // caught.
  int spread = 0;
  for (const auto& c : cases) {
    // With the file removed first, it exists afterwards only if a position was stored.
    std::filesystem::remove(settingsFile_);
    log_.LogReadingAction(c.action, ++spread, "A01", 0, 0, 0, 0);
    EXPECT_EQ(log_.HasPendingPosition(), c.stored) << c.action;
    log_.StorePendingPosition();
    // The store runs on the position writer's thread, so the test waits for it before looking at
    // the file.
    log_.WaitForStores();
    EXPECT_EQ(std::filesystem::exists(settingsFile_), c.stored) << c.action;
    if (c.stored) {
      EXPECT_EQ(kxw::ReadProfileString(settingsFile_, "MAIN", "ReadName", ""), "A01");
      EXPECT_EQ(kxw::ReadProfileString(settingsFile_, "MAIN", "ReadPagePos", ""),
                std::to_string(spread));
    }
  }
}

TEST_F(UsageLogTest, AnUnwritableLogLosesThatWriteOnly) {
  // The folder "no" does not exist, so the append fails.
  log_.SetFiles((folder_ / "no" / "Clk.dat").string(), settingsFile_);
  log_.LogReadingAction("EXIT", 0, "", 0, 0, 0, 0);
  // The buffer is emptied anyway, so that write's records are dropped.
  EXPECT_TRUE(log_.Buffer().empty());
  log_.SetFiles(logFile_, settingsFile_);
  log_.LogReadingAction("EXIT", 0, "", 0, 0, 0, 0);
  // The next write succeeds; spread index 0 is logged as 1.
  EXPECT_EQ(Logged().rfind("EXIT#1#", 0), 0u);
}

}  // namespace
