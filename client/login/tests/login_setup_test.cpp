/*
 * Tests the login set-up helpers against a temporary install tree: the start-up files and their
 * defaults, the encoding of the login query, and the list of login hosts with the tree's service
 * settings laid over the built-in ones.
 */
#include "client/login/login_setup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/codepage.h"
#include "tests/support/test_folder.h"

namespace {

using kxw::test::WriteFile;

TEST(LoginSetupTest, StartupFilesAndTheirDefaults) {
  kxw::test::TempFolder tree;
  // With no files at all, every field takes its built-in default and hasBtBases is false.
  harrowen::StartupFiles none = harrowen::ReadStartupFiles(tree.path().string());
  EXPECT_EQ(none.dataId, "100");
  EXPECT_EQ(none.softId, "200");
  EXPECT_EQ(none.tgsId, "");
  EXPECT_EQ(none.locationUrl, "http://addr.tessaly.invalid/LongClientStart/getadd.asp");
  EXPECT_EQ(none.daysWindow, "3");
  EXPECT_FALSE(none.hasBtBases);

  // Only the first line of a file counts, trimmed, and an empty SoftID.ini keeps the default.
  // tgs.ini is read as GBK. FirstID.ini's second line is the days window, and RAROZA.ini's lines
  // after the first are the trimmed bases.
  WriteFile(tree / "DataID.ini", " 101 \r\nignored\r\n");
  WriteFile(tree / "SoftID.ini", "");
  WriteFile(tree / "tgs.ini", kxw::ToGbk("推广7\n"));
  WriteFile(tree / "FirstID.ini", "http://127.0.0.1:9/getadd.asp\r\n7\r\n");
  WriteFile(tree / "RAROZA.ini", "engine\r\n http://bt1 \r\nhttp://bt2\r\n");
  const harrowen::StartupFiles files = harrowen::ReadStartupFiles(tree.path().string());
  EXPECT_EQ(files.dataId, "101");
  EXPECT_EQ(files.softId, "200");
  EXPECT_EQ(files.tgsId, "推广7");
  EXPECT_EQ(files.locationUrl, "http://127.0.0.1:9/getadd.asp");
  EXPECT_EQ(files.daysWindow, "7");
  EXPECT_EQ(files.engineText, "engine");
  EXPECT_EQ(files.btBases, (std::vector<std::string>{"http://bt1", "http://bt2"}));

  // hasBtBases turns true once RAROZA.ini exists, even when it lists no bases.
  WriteFile(tree / "RAROZA.ini", "engine only");
  const harrowen::StartupFiles noBases = harrowen::ReadStartupFiles(tree.path().string());
  EXPECT_TRUE(noBases.hasBtBases);
  EXPECT_TRUE(noBases.btBases.empty());
}

TEST(LoginSetupTest, QueryValuesCannotForgeKeys) {
  // Values are percent-encoded, Chinese as its GBK bytes, and '&', '=' and '#' as well, so
  // "广东&Goto=9" stays inside UserAdd rather than adding a Goto key.
  const std::string query = harrowen::BuildLoginQuery(
      {"YP001SYS DISKC 2F3A", "", "100", "200", "广东&Goto=9", "-1", "3000", "a b#"});
  EXPECT_EQ(query,
            "LongID=YP001SYS%20DISKC%202F3A&UserID=&DataID=100&SoftID=200&"
            "UserAdd=%B9%E3%B6%AB%26Goto%3D9&Goto=-1&GotoTime=3000&TgsID=a%20b%23");
}

TEST(LoginSetupTest, HostListsTakeTheTreesServiceSettings) {
  kxw::test::TempFolder tree;
  std::filesystem::create_directories(tree / "System");
  WriteFile(tree / "System" / "Service.ini", "[MAIN]\r\nLoginHost3=http://127.0.0.1:3\r\n");
  // There are ten slots. Slot 0 is unused and slot 1 is the given main host. The rest are built in
  // unless System/Service.ini's [MAIN] sets LoginHost<n>, as it does for slot 3 here; slot 6 has
  // no host.
  const auto hosts = harrowen::LoginHostList(tree.path().string(), "http://main");
  ASSERT_EQ(hosts.size(), 10u);
  EXPECT_EQ(hosts[0], "");
  EXPECT_EQ(hosts[1], "http://main");
  EXPECT_EQ(hosts[2], "http://login2.tessaly.invalid");
  EXPECT_EQ(hosts[3], "http://127.0.0.1:3");
  EXPECT_EQ(hosts[6], "");
}

}  // namespace
