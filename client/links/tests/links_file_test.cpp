// The links file's text, the edit panel's check of a typed link, and the two file functions
// on real files and a real server on 127.0.0.1.
#include "client/links/links_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "client/links/file_transfer.h"
#include "common/codepage.h"
#include "service/http_server.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"

namespace {

using harrowen::Link;
using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;

// Flattens each link to "name=address" so that a whole parse compares as one vector.
std::vector<std::string> Names(const std::vector<Link>& links) {
  std::vector<std::string> names;
  for (const Link& link : links) names.push_back(link.name + "=" + link.address);
  return names;
}

TEST(LinksFileTest, ParsesEntriesSkippingEmptyOnesAndNamelessOnes) {
  const struct {
    std::string text;
    std::vector<std::string> links;  // name=address
  } cases[] = {
      {"a 链接:x; ;b 链接:y;\r\n", {"a=x", "b=y"}},
      {"  a  链接:  x  ;\tb 链接:y", {"a=x", "b=y"}},      // trimmed, last without ";"
      {"only a name;c 链接:z;", {"only a name=", "c=z"}},  // no separator: empty address
      {" 链接:x;   链接:y;d 链接:w;", {"d=w"}},            // an empty name is skipped
      {"e 链接:u 链接:v;", {"e=u"}},                       // the address is the second part
      {"", {}},
      {"\r\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(harrowen::ParseLinks(c.text)), c.links) << c.text;
  // The stored entry is the trimmed text with its separator, not rebuilt from the name and
  // address.
  EXPECT_EQ(harrowen::ParseLinks(" a 链接:x ;")[0].entry, "a 链接:x");
}

// A nameless entry and an empty one come first and are skipped before the limit is counted, so of
// the 120 named links n0 through n99 are kept.
TEST(LinksFileTest, KeepsTheFirstHundredLinks) {
  std::string text = " 链接:skipped;;";
  for (int i = 0; i < 120; ++i)
    text += "n" + std::to_string(i) + " 链接:http://h/" + std::to_string(i) + ";";
  const std::vector<Link> links = harrowen::ParseLinks(text);
  ASSERT_EQ(links.size(), harrowen::kMaxLinks);
  EXPECT_EQ(links.front().name, "n0");
  EXPECT_EQ(links.back().name, "n99");
}

TEST(LinksFileTest, EditPanelRefusesWhatWouldNotComeBackAsTyped) {
  const struct {
    std::string name, address;
    bool safe;
  } cases[] = {
      {"人民日报", "http://h/a?x=1&y=2", true},
      {"a链接:b", "http://h/", true},  // the separator needs its blank
      {"name", "", true},              // an entry may hold no address
      {"a;b", "http://h/", false},
      {"a", "http://h/;jsessionid=1", false},
      {"a 链接:b", "http://h/", false},
      {"a", "http://h/ 链接:x", false},
      {"a\r\nb", "http://h/", false},
      {"a", "http://h/\n", false},
      {"a\tb", "http://h/", false},
      {"", "http://h/", false},  // would be skipped at the next load
      {"   ", "http://h/", false},
  };
  // Each accepted pair must also survive LinksText and ParseLinks as one link with the same name
  // and address; refused pairs are not round-tripped.
  for (const auto& c : cases) {
    EXPECT_EQ(harrowen::LinkEntryIsSafe(c.name, c.address), c.safe) << c.name << " | " << c.address;
    if (!c.safe) continue;
    const auto back =
        harrowen::ParseLinks(harrowen::LinksText({harrowen::LinkEntry(c.name, c.address)}));
    ASSERT_EQ(back.size(), 1u) << c.name;
    EXPECT_EQ(back[0].name, c.name);
    EXPECT_EQ(back[0].address, c.address);
  }
}

TEST(LinksFileTest, TextIsEveryEntryFollowedBySemicolonOnOneLine) {
  // Entries are joined with ";" after each one, and the text always ends with "\r\n", even with no
  // entries.
  EXPECT_EQ(harrowen::LinksText({"a 链接:x", "b 链接:y"}), "a 链接:x;b 链接:y;\r\n");
  EXPECT_EQ(harrowen::LinksText({}), "\r\n");
}

// The shorter second save must leave no tail of the longer first text, and the permissions set
// between the two saves must still hold after the file is replaced.
TEST(SaveTextFileTest, ReplacesTheFileWholeOrLeavesItAsItWas) {
  TempFolder folder;
  const std::string path = (folder / "zdypanel.dat").string();
  ASSERT_TRUE(harrowen::SaveTextFile(path, "a long first text"));
  std::filesystem::permissions(path, std::filesystem::perms(0640));
  ASSERT_TRUE(harrowen::SaveTextFile(path, "short"));
  EXPECT_EQ(ReadFile(path), "short");
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));

  // Failures: no folder, a folder in the file's place. Nothing is left behind.
  EXPECT_FALSE(harrowen::SaveTextFile((folder / "none" / "f").string(), "x"));
  std::filesystem::create_directory(folder / "dir");
  EXPECT_FALSE(harrowen::SaveTextFile((folder / "dir").string(), "x"));
  // An empty path is refused as well.
  EXPECT_FALSE(harrowen::SaveTextFile("", "x"));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
    ++entries;
  // Only the saved file and the made folder are left, so no failed save left a file of its own.
  EXPECT_EQ(entries, 2u);  // zdypanel.dat and dir
}

// DownloadToFile's answer, once it has come.
bool DownloadToFile(const std::string& address, const std::string& path) {
  // Stays empty until the callback runs; RunUntil turns the event loop until then, and a wait that
  // ends without an answer reads as false.
  std::optional<bool> saved;
  // The returned call is held in a variable for the whole wait.
  const harrowen::ServiceCall call = harrowen::DownloadToFile(
      address, path, [&saved](bool ok, const std::string&) { saved = ok; });
  EXPECT_TRUE(kxw::test::RunUntil([&] { return saved.has_value(); }));
  return saved.value_or(false);
}

// All cases write to the same path in order, so each expected file is what the last good download
// left: a refused reply leaves the previous text in place. The UTF-8 reply is stored converted to
// GBK, while an error page, a blank body, a 404, a refused connection, a file address and an
// oversized reply all fail.
TEST(DownloadToFileTest, SavesOnlyAGoodReplyInGbk) {
  kxw::test::HttpServer server;
  server.AddBody("/gbk", kxw::ToGbk("甲 链接:http://h/;"), "text/plain; charset=gb2312");
  server.AddBody("/utf8", "乙 链接:http://h/;", "text/html; charset=utf-8");
  server.AddBody("/errorpage", "<p>无法显示网页 请尝试以下操作:</p>", "text/html; charset=utf-8");
  server.AddBody("/blank", " \r\n\t", "text/plain");
  server.AddHandler("/missing", [](const kxw::test::HttpRequest&) {
    return kxw::test::HttpReply{404, "丙 链接:x;", "text/plain; charset=utf-8"};
  });
  server.SetBehaviour("/huge", kxw::service::Behaviour::kHuge);
  TempFolder folder;
  const std::string path = (folder / "zdypanel.dat").string();
  const struct {
    std::string address;
    bool ok;
    std::string file;
  } cases[] = {
      {server.Url("/gbk"), true, kxw::ToGbk("甲 链接:http://h/;")},
      {server.Url("/errorpage"), false, kxw::ToGbk("甲 链接:http://h/;")},
      {server.Url("/utf8"), true, kxw::ToGbk("乙 链接:http://h/;")},
      {server.Url("/blank"), false, kxw::ToGbk("乙 链接:http://h/;")},
      {server.Url("/missing"), false, kxw::ToGbk("乙 链接:http://h/;")},
      {"http://127.0.0.1:1/refused", false, kxw::ToGbk("乙 链接:http://h/;")},
      {"file:///etc/passwd", false, kxw::ToGbk("乙 链接:http://h/;")},
      {server.Url("/huge"), false, kxw::ToGbk("乙 链接:http://h/;")},  // cut at the limit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DownloadToFile(c.address, path), c.ok) << c.address;
    EXPECT_EQ(ReadFile(path), c.file) << c.address;
  }
  // A path inside a folder that does not exist fails.
  EXPECT_FALSE(DownloadToFile(server.Url("/gbk"), (folder / "no/such").string()));
}

}  // namespace
