/*
 * Checks that SaveState and LoadState give back every field of a SavedDownload, and that loading
 * fails for a missing path, a folder and a file SaveState did not write, while saving fails for a
 * URL with a line break in it.
 */
#include "platform/httpftp/state_file.h"

#include <gtest/gtest.h>

#include "tests/support/test_folder.h"

namespace httpftp {
namespace {

using kxw::test::TempFolder;
using kxw::test::WriteFile;

TEST(StateFileTest, KeepsEveryFieldWithSixtyFourBitSizes) {
  TempFolder folder;
  // 5368709120 is 5 × 2^30, past the 32-bit range, so the size must come back whole.
  SavedDownload saved{"http://h/a b?x=1", "/d/期刊",    "刊物.kxw", "http://r/",
                      5368709120,         "\"etag-1\"", true};
  std::string path = (folder / "x.sta").string();
  ASSERT_TRUE(SaveState(path, saved));
  auto loaded = LoadState(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->url, saved.url);
  EXPECT_EQ(loaded->folder, saved.folder);
  EXPECT_EQ(loaded->file_name, saved.file_name);
  EXPECT_EQ(loaded->referer, saved.referer);
  EXPECT_EQ(loaded->file_size, 5368709120);
  EXPECT_EQ(loaded->validator, saved.validator);
  EXPECT_TRUE(loaded->finished);
}

TEST(StateFileTest, RefusesWhatItDidNotWrite) {
  TempFolder folder;
  EXPECT_FALSE(LoadState((folder / "missing").string()));
  EXPECT_FALSE(LoadState(folder.path().string()));
  WriteFile(folder / "other", "url=http://h/\nfile=x\n");
  EXPECT_FALSE(LoadState((folder / "other").string()));
  SavedDownload broken;
  broken.url = "http://h/\nfile=../../x";
  broken.file_name = "x";
  EXPECT_FALSE(SaveState((folder / "broken").string(), broken));
}

}  // namespace
}  // namespace httpftp
