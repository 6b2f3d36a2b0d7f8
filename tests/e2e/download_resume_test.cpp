// Harrowen killed in the middle of an HTTP download and started again: the download centre's
// start-up resumption hands the guide copy to the guide branch again, the download goes on
// from the bytes on disk with a Range request, and the file ends byte-identical, without a
// completion notice (the task was there after the start-up).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <random>

#include "common/profile.h"
#include "tests/e2e/client_tree.h"
#include "tests/fixtures/wait_until.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::WaitUntil;

constexpr char kBookName[] = "晨报2026-12-13";
constexpr char kBookId[] = "R17";

std::string Bytes(std::size_t size) {
  std::mt19937 random(17);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::uintmax_t SizeOf(const std::string& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  return error ? 0 : size;
}

TEST(DownloadResumeTest, KilledClientResumesItsHttpDownloadWithARangeRequest) {
  kxw::test::ClientTree tree;
  ASSERT_NO_FATAL_FAILURE(tree.SetUp());
  // No reader; the downloads resumed at start-up go on.
  const std::string settings = (tree.Root() / "System" / "SysData.dat").string();
  ASSERT_TRUE(kxw::WriteProfileString(settings, "登录配置", "弹出阅读器", "0"));
  ASSERT_TRUE(kxw::WriteProfileString(settings, "登录配置", "StartAutoDown", "1"));

  const std::string source = Bytes(2'000'000);
  fs::create_directories(tree.DataFolder() / "issues");
  kxw::test::WriteFile(tree.DataFolder() / "issues" / "r17.KXW", source);
  const std::string base = tree.StartStandIn();
  ASSERT_EQ(tree.Ask("/__standin/throttle?bps=100000"), "ok\n");

  const pid_t first = tree.StartHarrowen();
  const std::string guide =
      tree.WriteGuide("r17.KXG", base + "/issues/r17.KXW", kBookName, kBookId);
  ASSERT_NO_FATAL_FAILURE(tree.HandOver(guide, kBookId));
  const std::string local = tree.DownloadDir() + "/" + kBookName + kBookId + ".KXW";
  ASSERT_TRUE(WaitUntil([&] { return SizeOf(local) >= 300'000; }, std::chrono::seconds(120)));
  kill(first, SIGKILL);
  tree.Processes().Wait(first);
  const std::uintmax_t kept = SizeOf(local);
  ASSERT_LT(kept, source.size());
  EXPECT_TRUE(fs::exists(tree.Root() / "TBZZSD" / (std::string(kBookId) + "_r17.KXG")));
  EXPECT_EQ(tree.Ask("/__standin/ranges"), "");

  // Started again, it goes on from where the file ends.
  const pid_t second = tree.StartHarrowen();
  ASSERT_TRUE(
      WaitUntil([&] { return !tree.Ask("/__standin/ranges").empty(); }, std::chrono::seconds(120)));
  const std::string range = tree.Ask("/__standin/ranges");
  const std::string head = "/issues/r17.KXW\tbytes=";
  ASSERT_EQ(range.rfind(head, 0), 0u) << range;
  const std::uintmax_t from = std::stoull(range.substr(head.size()));
  EXPECT_GT(from, 0u);
  EXPECT_LE(from, kept);
  ASSERT_EQ(tree.Ask("/__standin/throttle?bps=0"), "ok\n");
  ASSERT_TRUE(WaitUntil([&] { return tree.Record(kBookId)->DownStart == harrowen::kDownFinished; },
                        std::chrono::seconds(120)));
  EXPECT_TRUE(ReadFile(local) == source);

  tree.CloseHarrowen(second);
  EXPECT_EQ(ReadFile(tree.Trace("notices")).find("Tessaly-下载完成提示"), std::string::npos);
  EXPECT_EQ(ReadFile(tree.Trace("messages")), "");
}

}  // namespace
