/*
 * Helpers for the reading tests. PlaceSamplePack has the install code write a pack into a trace
 * folder, moves it to the wanted path and returns its bytes. WaitForReaderOn polls the tree's list
 * of opened documents. WaitForFirstSpread polls for the reader's render cache file in the temp
 * folder, running the caller's pump on each check.
 */
#include "tests/e2e/reading_steps.h"

#include <QGuiApplication>

#include <memory>

#include "install/sample_pack.h"
#include "platform/win/user_paths.h"
#include "tests/fixtures/wait_until.h"

namespace kxw::test {

namespace fs = std::filesystem;

std::string PlaceSamplePack(const ClientTree& tree, const fs::path& file, int pages) {
  // The pages are drawn by Qt: an application of the test's own, or one for the drawing.
  std::unique_ptr<QGuiApplication> drawing;
  // QCoreApplication needs argc and argv to stay valid while the application object lives; static
  // storage keeps them valid.
  static int argc = 1;
  static char name[] = "e2e_tests";
  static char* argv[] = {name, nullptr};
  // A test that already runs an application keeps its own; otherwise the local one is destroyed on
  // return.
  if (!QCoreApplication::instance()) drawing = std::make_unique<QGuiApplication>(argc, argv);
  const fs::path made = tree.Trace("made");
  EXPECT_EQ(install::WriteSamplePack(made.string(), pages), "");
  fs::create_directories(file.parent_path());
  fs::rename(made / install::kSamplePackName, file);
  return ReadFile(file);
}

::testing::AssertionResult WaitForReaderOn(const ClientTree& tree, std::size_t count,
                                           const std::string& document) {
  if (!WaitUntil([&] { return tree.Opened().size() >= count; }, std::chrono::seconds(120)))
    return ::testing::AssertionFailure() << "the reader was not started " << count << " times";
  const std::vector<std::string> opened = tree.Opened();
  // More starts than `count` also fail: with count 2 and three opens, the size check fails even if
  // the last one matches.
  if (opened.size() != count || opened.back() != document)
    return ::testing::AssertionFailure() << "the reader opened: " << tree.Traced("pagrin.app");
  return ::testing::AssertionSuccess();
}

fs::path FirstSpreadFile() { return fs::path(win::TempDir()) / "FKXWTemp" / "FKXW0TMin.tmp"; }

bool WaitForFirstSpread(const std::function<void()>& pump) {
  const fs::path spread = FirstSpreadFile();
  return WaitUntil(
      [&] {
        pump();
        return fs::exists(spread);
      },
      std::chrono::seconds(240));
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one past each match, so overlapping matches count: "aa" in "aaa" gives 2.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace kxw::test
