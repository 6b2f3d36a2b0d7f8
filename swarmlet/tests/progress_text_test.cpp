/*
 * Checks the progress report's pure helpers on their own: size and percent texts, the field order
 * of task entries, the dropping of a row that throws, and the counter of slow ticks that decides
 * when a restarted task turns to web seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "swarmlet/progress_text.h"
#include "swarmlet/task_table.h"

namespace swarmlet {
namespace {

// Counts stay in one unit below 10000 and move to the next from there: 10000 B is 9.77 KB
// (10000/1024), and 10485760 B is 10240 KB, so 10 MB.
TEST(SwarmletSizeText, ScalesAndRoundsLikeTheReport) {
  const struct {
    std::int64_t count;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {9999, "9999 B"},
      {10000, "9.77 KB"},
      {1048576, "1024 KB"},
      {10485760, "10 MB"},
      {1234567890, "1177 MB"},
      {2147483648LL, "2048 MB"},  // 2 GiB
      {3221225472LL, "3072 MB"},  // 3 GiB
      {5368709120LL, "5120 MB"},  // 5 GiB, past 32 bits
      {10737418240LL, "10 GB"},   // 10 GiB
      {9999LL << 30, "9999 GB"},
      {20LL << 40, "20 ?"},  // units past GB
      {-1, "?"},             // all bits set: not known
  };
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.count), c.text) << c.count;
}

// Both sizes are 64-bit, so values past 2 GiB work; a zero total gives 0 rather than a division.
TEST(SwarmletPercent, BitTorrentUsesFullSizes) {
  const std::int64_t five_gib = 5LL << 30;
  EXPECT_EQ(BtPercent(0, 0), 0);
  EXPECT_EQ(BtPercent(123, 0), 0);
  EXPECT_EQ(BtPercent(five_gib / 2, five_gib), 50);
  EXPECT_EQ(BtPercent(five_gib - 1, five_gib), 99);  // truncated, never rounded up
  EXPECT_EQ(BtPercent(five_gib, five_gib), 100);
  EXPECT_EQ(BtPercent(3LL << 30, 4LL << 30), 75);  // both above 2 GiB
}

TEST(SwarmletPercent, HttpPercentIsTruncated) {
  EXPECT_EQ(TruncatePercent(99.99), 99);
  EXPECT_EQ(TruncatePercent(100.0), 100);
  EXPECT_EQ(TruncatePercent(0.5), 0);
  // NaN gives 0 rather than an undefined conversion.
  EXPECT_EQ(TruncatePercent(std::nan("")), 0);
}

TEST(SwarmletEntries, FieldsInTheirOrder) {
  BtProgress bt{2, 65536, 10, 20480, 3};
  // The size fields are scaled as FormatByteSize scales them: 65536 becomes "64 KB" and 20480
  // becomes "20 KB/s".
  EXPECT_EQ(BtEntry(bt), "B_2#64 KB#10#20 KB/s#3");
  HttpProgress http{0, -1, 0, 0, 0, 1};
  // An HTTP entry joins total and done with '*', and an unknown total of -1 shows as "?".
  EXPECT_EQ(HttpEntry(http), "H_0#?*0 B#0#0 B/s#1");
  HttpProgress big{7, 3221225472LL, 1048576, 0, 1024, 5};
  EXPECT_EQ(HttpEntry(big), "H_7#3072 MB*1024 KB#0#1024 B/s#5");
}

TEST(SwarmletEntries, AFailingRowLosesOnlyItself) {
  std::string text;
  AppendEntry(text, [] { return std::string("B_0#1 B#0#0 B/s#3"); });
  AppendEntry(text, []() -> std::string { throw std::runtime_error("engine gone"); });
  AppendEntry(text, [] { return std::string("H_0#?*0 B#0#0 B/s#1"); });
  // The throwing row leaves no text at all, while every surviving entry keeps its trailing ';'.
  EXPECT_EQ(text, "B_0#1 B#0#0 B/s#3;H_0#?*0 B#0#0 B/s#1;");
}

// A nonzero bytes_at_suspension marks the task as restarted; at 50 percent and speed 100, the
// counter fires once in 20 ticks and then holds at kSlowTicksBeforeWebSeeds.
TEST(SwarmletSlowTicks, WebSeedsComeOnceAfterEightSlowTicksOfARestartedTask) {
  BtTask task;
  task.bytes_at_suspension = 1000;
  int fired = 0;
  for (int tick = 0; tick < 20; ++tick) fired += CountSlowTick(task, 50, 100, bt::kDownloading);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(task.slow_counter, kSlowTicksBeforeWebSeeds);
}

// Seven slow ticks, then one breaker, reset the counter to zero; after that, only the eighth slow
// tick fires.
TEST(SwarmletSlowTicks, OneFastOrIdleTickStartsTheCountAgain) {
  const struct {
    const char* what;
    std::int32_t speed;
    int state;
  } breakers[] = {{"fast tick", kSlowSpeed, bt::kDownloading}, {"not downloading", 0, bt::kPaused}};
  for (const auto& b : breakers) {
    BtTask task;
    task.bytes_at_suspension = 1;
    for (int tick = 0; tick < 7; ++tick) EXPECT_FALSE(CountSlowTick(task, 10, 0, 3)) << b.what;
    EXPECT_FALSE(CountSlowTick(task, 10, b.speed, b.state)) << b.what;
    EXPECT_EQ(task.slow_counter, 0) << b.what;
    for (int tick = 0; tick < 7; ++tick) EXPECT_FALSE(CountSlowTick(task, 10, 0, 3)) << b.what;
    EXPECT_TRUE(CountSlowTick(task, 10, 0, 3)) << b.what;
  }
}

// A task never suspended keeps bytes_at_suspension at its default, and one at 100 percent is
// complete, so neither counts.
TEST(SwarmletSlowTicks, NeverForTasksNotRestartedOrComplete) {
  BtTask fresh;
  BtTask complete;
  complete.bytes_at_suspension = 1;
  for (int tick = 0; tick < 20; ++tick) {
    EXPECT_FALSE(CountSlowTick(fresh, 10, 0, bt::kDownloading));
    EXPECT_FALSE(CountSlowTick(complete, 100, 0, bt::kDownloading));
  }
  EXPECT_EQ(fresh.slow_counter, 0);
  EXPECT_EQ(complete.slow_counter, 0);
}

}  // namespace
}  // namespace swarmlet
