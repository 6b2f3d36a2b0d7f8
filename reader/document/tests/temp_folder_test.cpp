#include "reader/document/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/user_paths.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::TempFolder;
using kxw::test::WriteFile;

// Each test reads the reader's folders under a temporary folder of its own, and leaves the
// variable as it found it, so that the tests do not depend on their order in one run.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv("KXW_TEMP_DIR")) saved_ = value;
    ASSERT_EQ(setenv("KXW_TEMP_DIR", temp_.path().c_str(), 1), 0);
  }
  void TearDown() override {
    if (saved_) {
      setenv("KXW_TEMP_DIR", saved_->c_str(), 1);
    } else {
      unsetenv("KXW_TEMP_DIR");
    }
  }

  TempFolder temp_;

 private:
  std::optional<std::string> saved_;
};

TEST_F(TempFolderTest, LiesInTheUsersPrivateTemporaryFolder) {
  const std::string folder = pagrin::ReaderTempFolder();
  EXPECT_EQ(folder, win::TempDir() + "/FKXWTemp");
  ASSERT_TRUE(pagrin::PrepareFolder(folder));
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempFolderTest, ASharedTemporaryFolderStillGivesAPrivateCacheFolder) {
  // A temporary folder made with the default mode, as users and scripts often name one.
  TempFolder shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 0755), 0);
  ASSERT_EQ(setenv("KXW_TEMP_DIR", shared.path().c_str(), 1), 0);
  const std::string folder = pagrin::ReaderTempFolder();
  ASSERT_FALSE(folder.empty()) << "the render cache would be off";
  EXPECT_EQ(fs::path(folder).parent_path().parent_path(), shared.path());
  ASSERT_TRUE(pagrin::PrepareFolder(folder));
  struct stat st {};
  ASSERT_EQ(stat(fs::path(folder).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempFolderTest, EmptyingDeletesFilesAndLinksButNothingOutsideTheFolder) {
  TempFolder outside;
  WriteFile(outside / "keep.txt", "keep");
  const std::string folder = pagrin::ReaderTempFolder();
  ASSERT_TRUE(pagrin::PrepareFolder(folder));
  WriteFile(folder + "/FKXW0TMin.tmp", "cache");
  fs::create_directory(folder + "/sub");
  WriteFile(folder + "/sub/inner", "inner");
  fs::create_symlink(outside / "keep.txt", folder + "/link-to-file");
  fs::create_directory_symlink(outside.path(), folder + "/link-to-folder");

  pagrin::EmptyFolder(folder);
  EXPECT_FALSE(fs::exists(folder + "/FKXW0TMin.tmp"));
  EXPECT_FALSE(fs::is_symlink(folder + "/link-to-file"));
  EXPECT_FALSE(fs::is_symlink(folder + "/link-to-folder"));
  EXPECT_TRUE(fs::exists(folder + "/sub/inner"));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST_F(TempFolderTest, AFolderThatIsALinkIsNeitherEmptiedNorUsed) {
  TempFolder outside;
  WriteFile(outside / "keep.txt", "keep");
  const std::string folder = pagrin::ReaderTempFolder();
  fs::create_directory_symlink(outside.path(), folder);

  pagrin::EmptyFolder(folder);
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));

  ASSERT_TRUE(pagrin::PrepareFolder(folder));
  EXPECT_FALSE(fs::is_symlink(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

// The sweeper leaves the folder empty at once and deletes the old files on its own thread;
// what emptying keeps (sub-folders) stays in place, and a link is replaced, not followed.
TEST_F(TempFolderTest, TheSweeperEmptiesAtOnceAndDeletesTheOldFilesApart) {
  struct Case {
    const char* name;
    bool subFolder;
    bool link;
  };
  for (const Case& c : {Case{"files only", false, false}, Case{"a sub-folder", true, false},
                        Case{"the folder is a link", false, true}}) {
    SCOPED_TRACE(c.name);
    TempFolder outside;
    WriteFile(outside / "keep.txt", "keep");
    TempFolder temp;
    ASSERT_EQ(setenv("KXW_TEMP_DIR", temp.path().c_str(), 1), 0);
    const std::string folder = pagrin::ReaderTempFolder();
    if (c.link) {
      fs::create_directories(fs::path(folder).parent_path());
      fs::create_directory_symlink(outside.path(), folder);
    } else {
      ASSERT_TRUE(pagrin::PrepareFolder(folder));
      WriteFile(folder + "/FKXW0TMin.tmp", "cache");
      WriteFile(folder + "/FKXW0Tmax.tmp", std::string(1 << 20, 'x'));
      if (c.subFolder) {
        fs::create_directory(folder + "/sub");
        WriteFile(folder + "/sub/inner", "inner");
      }
    }
    {
      pagrin::FolderSweeper sweeper;
      ASSERT_TRUE(sweeper.EmptyAndPrepare(folder));
      EXPECT_TRUE(fs::is_directory(folder));
      EXPECT_FALSE(fs::is_symlink(folder));
      EXPECT_FALSE(fs::exists(folder + "/FKXW0TMin.tmp"));
      EXPECT_FALSE(fs::exists(folder + "/FKXW0Tmax.tmp"));
      EXPECT_EQ(fs::exists(folder + "/sub/inner"), c.subFolder);
      sweeper.Wait();
    }
    // Nothing is left beside the folder, and nothing outside it was touched.
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(fs::path(folder).parent_path()))
      beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"FKXWTemp"});
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  }
}

// A reader that ended while its sweeper still deleted leaves its set-aside folder behind; the
// next reader's sweeper deletes it, and leaves alone what a running reader set aside.
TEST_F(TempFolderTest, TheSweeperDeletesWhatAnEndedReaderSetAside) {
  const std::string folder = pagrin::ReaderTempFolder();
  ASSERT_TRUE(pagrin::PrepareFolder(folder));
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);  // its number now names no process
  const struct {
    std::string name;
    bool stays;
  } cases[] = {{"FKXWTemp.old-" + std::to_string(child) + "-1", false},
               {"FKXWTemp.old-" + std::to_string(getppid()) + "-1", true},
               {"FKXWTemp.old-note", true},
               {"Other.old-" + std::to_string(child) + "-1", true}};
  for (const auto& c : cases) {
    fs::create_directory(fs::path(folder).parent_path() / c.name);
    WriteFile(fs::path(folder).parent_path() / c.name / "cache", "x");
  }
  {
    pagrin::FolderSweeper sweeper;
    ASSERT_TRUE(sweeper.EmptyAndPrepare(folder));
    sweeper.Wait();
  }
  for (const auto& c : cases)
    EXPECT_EQ(fs::exists(fs::path(folder).parent_path() / c.name), c.stays) << c.name;
}

}  // namespace
