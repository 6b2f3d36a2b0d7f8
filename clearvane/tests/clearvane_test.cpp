// Clearvane copied into a folder whose path holds a blank, beside a recording stand-in of
// BKXWDown.exe that keeps running until the test lets it end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/win/process_start.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::WriteFile;

bool WaitForFile(const fs::path& path) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(ClearvaneTest, StartsTheUninstallerOfItsFolderAndEndsAtOnce) {
  kxw::test::TempFolder folder;
  const fs::path install = folder / "Program Files" / "Tessaly 看报";
  fs::create_directories(install);
  const fs::path clearvane = install / "Clearvane";
  fs::copy_file(kxw::test::StageDir() / "Clearvane", clearvane);
  const fs::path record = folder / "arguments";
  const fs::path gate = folder / "gate";
  const fs::path done = folder / "done";
  // Records its arguments (each ended by a zero byte), then waits for the gate.
  WriteFile(install / "BKXWDown.exe",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + record.string() +
                ".part'\nmv '" + record.string() + ".part' '" + record.string() + "'\n" +
                "while [ ! -e '" + gate.string() + "' ]; do sleep 0.05; done\ntouch '" +
                done.string() + "'\n");
  chmod((install / "BKXWDown.exe").c_str(), 0755);

  int exitCode = -1;
  ASSERT_TRUE(win::StartProcess(clearvane.string(), {}, true, &exitCode));
  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(WaitForFile(record));
  EXPECT_EQ(ReadFile(record), std::string("uninstall") + '\0');
  EXPECT_FALSE(fs::exists(done));  // Clearvane ended while the uninstaller still runs
  WriteFile(gate, "");
  EXPECT_TRUE(WaitForFile(done));
}

TEST(ClearvaneTest, EndsQuietlyWithoutAnUninstaller) {
  kxw::test::TempFolder folder;
  const fs::path clearvane = folder / "Clearvane";
  fs::copy_file(kxw::test::StageDir() / "Clearvane", clearvane);
  int exitCode = -1;
  ASSERT_TRUE(win::StartProcess(clearvane.string(), {}, true, &exitCode));
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
