/*
 * Tests the built-in server-line tables: the table index that a province and a line map to, which
 * entries of the login and page tables are filled, that Service.ini can point every line at one
 * host only when that host is plain, and the plain-host check itself, including under a
 * single-byte locale.
 */
#include "client/location/server_lines.h"

#include <gtest/gtest.h>

#include "common/profile.h"
#include "tests/support/test_folder.h"
#include "tests/support/turkish_locale.h"

namespace harrowen {
namespace {

TEST(ServerLines, IndexOfLineAndProvince) {
  struct Case {
    int province, line, index;
  };
  // The cases fit line × 50 plus the province for a line with a host per province, for example 1 ×
  // 50 + 18 = 68. For 移动 and 其它 they fit line × 50 alone: 250 and 400.
  const Case cases[] = {
      {18, 1, 68},   // 电信 in 广东: the nineteenth host of the 电信 block
      {0, 5, 250},   // 移动: one host for every province
      {30, 5, 250},  //
      {34, 8, 400},  // 其它
      {-1, 0, 0},    // a negative province is province 0
      {34, 0, 34},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ServerLineIndex(c.province, c.line), c.index) << c.province << "/" << c.line;
}

// Both tables have the same fixed number of filled entries. Indexes 400 and 450 repeat index 0,
// 251 stays empty, and the two tables differ at 68.
TEST(ServerLines, FilledEntriesFollowTheLines) {
  kxw::test::TempFolder tree;
  const ServerLineTables tables = BuiltInServerLines(tree.path().string());
  for (const ServerLineTable* table : {&tables.login, &tables.page}) {
    int filled = 0;
    for (const std::string& host : *table) filled += host.empty() ? 0 : 1;
    EXPECT_EQ(filled, 37 * 2 + 6 + 2);
    EXPECT_EQ((*table)[400], (*table)[0]);
    EXPECT_EQ((*table)[450], (*table)[0]);
    EXPECT_NE((*table)[68], (*table)[18]);
    EXPECT_TRUE((*table)[251].empty());
  }
  EXPECT_NE(tables.login[68], tables.page[68]);
}

// A plain LinePageHost replaces every filled page entry, such as 68 and 450, but leaves the empty
// entry 251 empty. The LineLoginHost value has a slash and a query, so the login table keeps its
// built-in hosts.
TEST(ServerLines, TreeSettingPointsEveryLineAtOneHost) {
  kxw::test::TempFolder tree;
  std::filesystem::create_directories(tree / "System");
  const std::string settings = (tree / "System" / "Service.ini").string();
  ASSERT_TRUE(kxw::WriteProfileString(settings, "MAIN", "LinePageHost", "127.0.0.1:8080"));
  ASSERT_TRUE(kxw::WriteProfileString(settings, "MAIN", "LineLoginHost", "evil/path?x"));
  const ServerLineTables tables = BuiltInServerLines(tree.path().string());
  EXPECT_EQ(tables.page[68], "127.0.0.1:8080");
  EXPECT_EQ(tables.page[450], "127.0.0.1:8080");
  EXPECT_TRUE(tables.page[251].empty());
  EXPECT_NE(tables.login[68], "evil/path?x");  // not a plain host: ignored
}

TEST(ServerLines, PlainHosts) {
  for (const char* good : {"a.b", "127.0.0.1:1", "host-1.example:65535"})
    EXPECT_TRUE(IsPlainHost(good)) << good;
  // A port must be digits only, between 1 and 65535, and must follow a non-empty name. Spaces,
  // slashes and line breaks are refused.
  for (const char* bad : {"", ":80", "a b", "a/b", "a:", "a:0", "a:65536", "a:8x", "a\r\nb"})
    EXPECT_FALSE(IsPlainHost(bad)) << bad;
}

// Letters of ASCII only, also where the user's locale takes other bytes for letters.
TEST(ServerLines, PlainHostsUnderASingleByteLocale) {
  // In ISO-8859-9, bytes such as 0xE7 and 0xE9 are letters to locale-aware character tests, so
  // these cases show the check looks at ASCII alone. The test is skipped where the locale cannot
  // be set.
  const kxw::test::TurkishLocale latin("ISO-8859-9");
  if (!latin.Active()) GTEST_SKIP() << "tr_TR.ISO-8859-9 cannot be made here";
  EXPECT_TRUE(IsPlainHost("caf.example"));
  EXPECT_FALSE(IsPlainHost("caf\xE9.example"));
  EXPECT_FALSE(IsPlainHost("\xE7\xE7:80"));
}

}  // namespace
}  // namespace harrowen
