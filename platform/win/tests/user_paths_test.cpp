/*
 * Checks how RuntimeDir, TempDir, InstallDirOverride and ProgramDir turn environment variables
 * into folder paths, and which folders they refuse. Each case sets variables through the fixture's
 * Set, which remembers each variable's value from before the case so TearDown can put it back.
 * Results are checked with Mode, which reads permission bits including setuid, setgid and sticky.
 * Folders are made under a fresh temporary folder for each case, so modes and owners can be
 * checked without touching the user's real folders.
 */
#include "platform/win/user_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/support/test_folder.h"

namespace win {
namespace {

using kxw::test::TempFolder;

// Sets or clears environment variables for one case and puts them back afterwards.
class UserPathsTest : public ::testing::Test {
 protected:
  // Only the first Set of a name in a case records the old value. After Set("A","1") and then
  // Set("A","2"), TearDown restores what A held before the case, not "1". A variable that was
  // unset is recorded as nullopt, so it is unset again rather than set to an empty string.
  void Set(const char* name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
      const char* old = getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  // Runs after each case, even one ended early by a failed ASSERT, so later cases see the original
  // environment.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  // Masking with 07777 keeps the sticky bit of 01777 and drops the file type bits. A path that
  // stat cannot reach gives 0xFFFF, which no masked mode equals, so a missing folder fails every
  // mode check instead of passing as 0.
  static unsigned Mode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
  }

  TempFolder folder_;
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(UserPathsTest, RuntimeDirOverrideIsCreatedPrivate) {
  const std::string wanted = (folder_ / "new" / "runtime").string();
  // The trailing slash must be stripped from the result, and neither "new" nor "runtime" exists
  // yet, so both levels have to be created.
  Set("KXW_RUNTIME_DIR", wanted + "/");
  EXPECT_EQ(RuntimeDir(), wanted);
  EXPECT_EQ(Mode(wanted), 0700u);
  // Missing parents are made with mode 0700 too, not only the last folder.
  EXPECT_EQ(Mode((folder_ / "new").string()), 0700u);
  EXPECT_EQ(RuntimeDir(), wanted);  // an existing private folder is taken as it is
}

TEST_F(UserPathsTest, RuntimeDirFallsBackToXdgThenTemp) {
  // Cleared so that an override in the caller's environment cannot win over XDG_RUNTIME_DIR.
  Set("KXW_RUNTIME_DIR", std::nullopt);
  Set("XDG_RUNTIME_DIR", folder_.path().string());
  EXPECT_EQ(RuntimeDir(), (folder_ / "kxw").string());
  EXPECT_EQ(Mode((folder_ / "kxw").string()), 0700u);

  // With neither runtime variable set, the folder goes under TMPDIR and is named after the
  // effective uid, so users sharing one temporary folder get separate folders.
  Set("XDG_RUNTIME_DIR", std::nullopt);
  Set("TMPDIR", folder_.path().string());
  const std::string by_uid = (folder_ / ("kxw-" + std::to_string(geteuid()))).string();
  EXPECT_EQ(RuntimeDir(), by_uid);
  EXPECT_EQ(Mode(by_uid), 0700u);
}

TEST_F(UserPathsTest, RuntimeDirRefusesFoldersOpenToOthers) {
  // Each mode grants some group or other bit, down to the search-only 0701, and every one is
  // refused; RuntimeDir never changes the mode of an existing folder.
  for (unsigned mode : {0777u, 0750u, 0705u, 0710u, 0701u}) {
    const std::string dir = (folder_ / ("open-" + std::to_string(mode))).string();
    std::filesystem::create_directory(dir);
    ASSERT_EQ(chmod(dir.c_str(), mode), 0);
    Set("KXW_RUNTIME_DIR", dir);
    EXPECT_EQ(RuntimeDir(), "") << std::oct << mode;
    EXPECT_EQ(Mode(dir), mode) << "left as it was";
  }
}

TEST_F(UserPathsTest, RuntimeDirRefusesAFileALinkAndAnotherUsersFolder) {
  const std::string file = (folder_ / "file").string();
  // mkdir fails with EEXIST on a plain file, so only the check that the path is a folder refuses
  // it.
  kxw::test::WriteFile(file, "x");
  Set("KXW_RUNTIME_DIR", file);
  EXPECT_EQ(RuntimeDir(), "");

  // A link that someone else laid where the folder goes, even to a private folder of ours.
  const std::string ours = (folder_ / "ours").string();
  ASSERT_TRUE(std::filesystem::create_directory(ours));
  ASSERT_EQ(chmod(ours.c_str(), 0700), 0);
  const std::string link = (folder_ / "link").string();
  // lstat sees the link itself, not its private target, so the link is refused.
  std::filesystem::create_directory_symlink(ours, link);
  Set("KXW_RUNTIME_DIR", link);
  EXPECT_EQ(RuntimeDir(), "");

  // Placed after the file and link checks, so those still run for ordinary users.
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  const std::string theirs = (folder_ / "theirs").string();
  ASSERT_TRUE(std::filesystem::create_directory(theirs));
  ASSERT_EQ(chmod(theirs.c_str(), 0700), 0);
  // Any uid other than the tester's will do; the folder is private, so only its owner causes the
  // refusal.
  ASSERT_EQ(chown(theirs.c_str(), 54321, 54321), 0);
  Set("KXW_RUNTIME_DIR", theirs);
  EXPECT_EQ(RuntimeDir(), "");
}

TEST_F(UserPathsTest, TempDirOverrideOrUnderRuntimeDir) {
  const std::string temp = (folder_ / "temp").string();
  // KXW_TEMP_DIR wins over the runtime folder, and all trailing slashes are stripped from it.
  Set("KXW_TEMP_DIR", temp + "//");
  EXPECT_EQ(TempDir(), temp);
  EXPECT_EQ(Mode(temp), 0700u);

  const std::string runtime = (folder_ / "runtime").string();
  Set("KXW_TEMP_DIR", std::nullopt);
  // Without KXW_TEMP_DIR, the temporary folder is "temp" inside the runtime folder, which
  // RuntimeDir creates first.
  Set("KXW_RUNTIME_DIR", runtime);
  EXPECT_EQ(TempDir(), runtime + "/temp");
  EXPECT_EQ(Mode(runtime + "/temp"), 0700u);

  // Opening the runtime folder to others makes RuntimeDir give "", and TempDir then gives ""
  // instead of looking anywhere else.
  ASSERT_EQ(chmod(runtime.c_str(), 0755), 0);
  EXPECT_EQ(TempDir(), "") << "no temporary folder inside a refused runtime folder";
}

TEST_F(UserPathsTest, ATemporaryFolderOpenToOthersGetsAPrivateFolderInside) {
  const std::string uid = std::to_string(geteuid());
  // 0755, a sticky 01777 like /tmp, and 0750 all fail the private check, so a folder kxw-<uid> is
  // made inside each instead.
  for (unsigned mode : {0755u, 01777u, 0750u}) {
    const std::string shared = (folder_ / ("shared-" + std::to_string(mode))).string();
    std::filesystem::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), mode), 0);
    Set("KXW_TEMP_DIR", shared);
    EXPECT_EQ(TempDir(), shared + "/kxw-" + uid) << std::oct << mode;
    EXPECT_EQ(Mode(shared + "/kxw-" + uid), 0700u);
    EXPECT_EQ(Mode(shared), mode) << "left as it was";
  }
  // What stands in the private folder's place and is not a folder of this user is refused.
  const std::string shared = (folder_ / ("shared-" + std::to_string(0755u))).string();
  const std::string inside = shared + "/kxw-" + uid;
  // A plain file in place of kxw-<uid> means both the shared folder and the folder inside it fail,
  // and no third place is tried.
  std::filesystem::remove(inside);
  kxw::test::WriteFile(inside, "x");
  Set("KXW_TEMP_DIR", shared);
  EXPECT_EQ(TempDir(), "");
}

TEST_F(UserPathsTest, InstallDirOverride) {
  Set("KXW_INSTALL_DIR", "/opt/kxw/");
  EXPECT_EQ(InstallDirOverride(), "/opt/kxw");
  Set("KXW_INSTALL_DIR", std::nullopt);
  // An unset variable gives "" rather than "/".
  EXPECT_EQ(InstallDirOverride(), "");
}

TEST_F(UserPathsTest, ProgramDirHoldsThisProgram) {
  const std::string dir = ProgramDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), '/');
  // ProgramDir is taken from /proc/self/exe, so it must be the folder of the running test
  // executable, win_tests.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/win_tests"));
}

}  // namespace
}  // namespace win
