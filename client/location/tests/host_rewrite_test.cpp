/*
 * Tests replacing a host placeholder in three places: a string, a file on disk, and a text column
 * of a database table. The string cases check that only exact, case-sensitive matches are
 * replaced, that a match starting on the trail byte of a GBK character is skipped, and that the
 * number of replacements is reported. The file test checks an in-place rewrite that keeps GBK
 * bytes and permissions and leaves no other file behind. The table test checks that changed rows
 * are counted.
 */
#include "client/location/host_rewrite.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/codepage.h"
#include "platform/db/database.h"
#include "tests/support/test_folder.h"

namespace harrowen {
namespace {

using kxw::test::ReadFile;
using kxw::test::WriteFile;

TEST(HostRewrite, TextKeepsEveryOtherByte) {
  struct Case {
    std::string text, expected;
    int count;
  };
  const std::string gbkWord = kxw::ToGbk("报纸");
  // "ph" and "PXH" do not match, so only the "PH" before the underscore is replaced. After the GBK
  // lead byte 0x81, the first "PH" is part of a character and stays unchanged.
  const Case cases[] = {
      {"http://PH/a", "http://new.host:81/a", 1},
      {"PHPH", "new.host:81new.host:81", 2},
      {"ph PH_ PXH", "ph new.host:81_ PXH", 1},
      {"\x81PH PH", "\x81PH new.host:81", 1},  // "P" is the trail byte of a GBK character
      {gbkWord + "=http://PH/\r\n", gbkWord + "=http://new.host:81/\r\n", 1},
      {"页=PH\n", "页=new.host:81\n", 1},  // UTF-8
      {"", "", 0},
  };
  for (const Case& c : cases) {
    // -1 is none of the expected counts, so the check below fails unless the call writes the
    // count.
    int count = -1;
    EXPECT_EQ(ReplaceHostInText(c.text, "PH", "new.host:81", &count), c.expected) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
}

TEST(HostRewrite, FileRewrittenInPlaceAndGbkKept) {
  kxw::test::TempFolder folder;
  const std::string gbk = kxw::ToGbk("[MAIN]\r\n首页=http://QZVPAGEHOST/首页.htm\r\n说明=报纸\r\n");
  const auto file = folder / "FirstConfig.ini";
  WriteFile(file, gbk);
  // The file is narrowed to owner read and write, so the check after the rewrite shows those
  // permission bits are kept.
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(ReplaceHostInFile(file.string(), "QZVPAGEHOST", "127.0.0.1:9"),
            RewriteResult::kRewritten);
  EXPECT_EQ(ReadFile(file),
            kxw::ToGbk("[MAIN]\r\n首页=http://127.0.0.1:9/首页.htm\r\n说明=报纸\r\n"));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A second run finds nothing to do and writes nothing.
  const auto written = std::filesystem::last_write_time(file);
  // A run with no placeholder left reports kUnchanged, and the unchanged write time shows that the
  // file was not written again.
  EXPECT_EQ(ReplaceHostInFile(file.string(), "QZVPAGEHOST", "127.0.0.1:9"),
            RewriteResult::kUnchanged);
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
  // The folder must hold only the rewritten file, so nothing the rewrite made along the way
  // remains.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().filename(), "FirstConfig.ini");  // no temporary file left
}

// A missing path gives kMissing and is not created. A directory with a file's name gives kFailed
// and stays a directory.
TEST(HostRewrite, MissingAndUnreadableFilesAreLeftAlone) {
  kxw::test::TempFolder folder;
  EXPECT_EQ(ReplaceHostInFile((folder / "none.ini").string(), "PH", "h"), RewriteResult::kMissing);
  EXPECT_FALSE(std::filesystem::exists(folder / "none.ini"));
  std::filesystem::create_directory(folder / "folder.ini");
  EXPECT_EQ(ReplaceHostInFile((folder / "folder.ini").string(), "PH", "h"), RewriteResult::kFailed);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "folder.ini"));
}

TEST(HostRewrite, TableRowsRewritten) {
  kxw::test::TempFolder folder;
  const std::string file = (folder / "t.db").string();
  WriteFile(file, "");
  db::Connection connection;
  ASSERT_TRUE(connection.Open(file));
  ASSERT_TRUE(connection.Execute("CREATE TABLE ButBmp (SNID INTEGER, UrlLink TEXT)"));
  for (const char* link : {"http://PH/a.htm##http://PH/s.asp", "http://other/b.htm", ""})
    ASSERT_TRUE(connection.Execute("INSERT INTO ButBmp VALUES (1, ?)", {std::string(link)}));
  ASSERT_TRUE(connection.Execute("INSERT INTO ButBmp VALUES (2, NULL)"));
  // Only the first of the four rows holds the placeholder, and it holds it twice; the result 1
  // shows that rows are counted, not replacements. The empty and NULL values are left as they
  // were.
  EXPECT_EQ(ReplaceHostInTable(connection, "ButBmp", "UrlLink", "PH", "h:1"), 1);
  db::Query query;
  ASSERT_TRUE(query.Open(connection, "SELECT UrlLink FROM ButBmp ORDER BY rowid"));
  EXPECT_EQ(query.FieldText("UrlLink"), "http://h:1/a.htm##http://h:1/s.asp");
  query.Next();
  EXPECT_EQ(query.FieldText("UrlLink"), "http://other/b.htm");
  // A table that does not exist gives -1.
  EXPECT_EQ(ReplaceHostInTable(connection, "NoSuchTable", "UrlLink", "PH", "h"), -1);
}

}  // namespace
}  // namespace harrowen
