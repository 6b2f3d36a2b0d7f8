// The texts the control reads and builds: HxDown.INI, the hand-over file, the link records,
// the analysis reply, the link filter and the page folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/codepage.h"
#include "common/profile.h"
#include "fetchwell/hxdown_settings.h"
#include "fetchwell/link_list.h"
#include "fetchwell/page_folder.h"
#include "fetchwell/page_records.h"
#include "tests/support/test_folder.h"

namespace fetchwell {
namespace {

using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;

// The file is written in GBK, so the Chinese placeholder path below checks that values come back
// decoded; the root passed to ReadSettings is what a placeholder path beginning with a backslash
// is joined to.
TEST(HxDownSettings, ValuesAreReadAsTheFileHoldsThem) {
  TempFolder dir;
  const std::string ini = (dir / "HxDown.INI").string();
  WriteFile(ini,
            kxw::ToGbk("[MAIN]\r\nUpModi=0\r\nQZRHx=7\r\nDownMaxS=60\r\nQzrHxAutoDown=abc\r\n"
                       "StartDownReader=0\r\nQZRHxSendUrl=http://127.0.0.1/fx\r\nDownThread=-4\r\n"
                       "ExtFileCount=12\r\n[ExtFile0]\r\nUrlFileExt=.PDF\r\n"
                       "ExtImpFile=\\System\\空白.pdf\r\nReaderFileExt=PDF\r\n[ExtFile1]\r\n"
                       "UrlFileExt=.jpg\r\nExtImpFile=skip.jpg\r\nReaderFileExt=JPG\r\n"
                       "[ExtFile10]\r\nUrlFileExt=.gif\r\n"));
  // DownThread=-4 and ExtFileCount=12 are both out of range, and QzrHxAutoDown=abc is no number,
  // so one read covers the clamps and the fallbacks together.
  const HxDownSettings s = ReadSettings(ini, "/opt/kxw");
  EXPECT_FALSE(s.user.upModi);
  EXPECT_TRUE(s.user.qzrHx);           // any non-zero integer is on
  EXPECT_FALSE(s.user.qzrHxAutoDown);  // not a number: the default
  EXPECT_FALSE(s.user.startDownReader);
  EXPECT_EQ(s.user.downMaxS, "60");
  EXPECT_EQ(s.analysisUrl, "http://127.0.0.1/fx");
  // -4 parallel downloads is raised to the lowest allowed value, 1.
  EXPECT_EQ(s.parallelDownloads, 1);  // clamped
  // ExtFileCount=12 asks for twelve sections but only ten are kept, so the [ExtFile10] section is
  // never read.
  EXPECT_EQ(s.fileTypeCount, 10);     // never more than ten types
  EXPECT_EQ(s.fileTypes[0].linkExtension, ".PDF");
  // "\System\空白.pdf" becomes "/opt/kxw/System/空白.pdf": the backslashes turn into slashes under the
  // given root.
  EXPECT_EQ(s.fileTypes[0].placeholderFile, "/opt/kxw/System/空白.pdf");
  EXPECT_EQ(s.fileTypes[1].placeholderFile, "skip.jpg");  // used unchanged
  EXPECT_EQ(s.fileTypes[1].documentType, "JPG");
}

// The file holds one key the user settings do not own (QZRHxSendUrl) and one they do (QZRHx), so
// the test shows that the first is kept and the second is overwritten.
TEST(HxDownSettings, WritingBackTouchesOnlyTheEightUserKeys) {
  TempFolder dir;
  const std::string ini = (dir / "HxDown.INI").string();
  WriteFile(ini, "[MAIN]\r\nQZRHxSendUrl=http://a/b\r\nQZRHx=0\r\n");
  UserSettings user;
  user.qzrHx = true;
  user.downMaxS = "90";
  ASSERT_TRUE(WriteSettings(ini, user));
  EXPECT_EQ(kxw::ReadProfileString(ini, "MAIN", "QZRHxSendUrl", ""), "http://a/b");
  EXPECT_EQ(kxw::ReadProfileString(ini, "MAIN", "QZRHx", ""), "1");
  EXPECT_EQ(kxw::ReadProfileString(ini, "MAIN", "DownMaxS", ""), "90");
  // Nine keys: the kept QZRHxSendUrl plus the eight user keys, with QZRHx counted once because it
  // is replaced, not added.
  EXPECT_EQ(kxw::ProfileKeys(ini, "MAIN").size(), 9u);
}

// Empty or non-numeric text gives the default of 30 seconds; values below 3 rise to 3, and values
// above 86400 (one day) fall to 86400.
TEST(HxDownSettings, SkipLimitFromTheEditText) {
  const struct {
    const char* text;
    int limit;
  } cases[] = {{"150", 150}, {"", 30}, {"abc", 30}, {"-5", 3}, {"0", 3}, {"99999999", 86400}};
  for (const auto& c : cases) EXPECT_EQ(SkipLimitSeconds(c.text), c.limit) << c.text;
}

TEST(HandOverFile, IsReadWithItsLinksAndGivesTheAllLinksRecord) {
  TempFolder dir;
  const std::string path = (dir / kHandOverFileName).string();
  // The file's Count=2 names sections [URL0] and [URL1]; the second link's empty UrlName checks
  // that an empty name still yields a "link##;" entry.
  WriteFile(path, kxw::ToGbk("[MAIN]\r\nLocalUrl=http://news.example.cn:8080/a/b.htm\r\n"
                             "LocalTitle=晨报 第一版\r\nSoureFile=C:\\Temp\\page.txt\r\n"
                             "Autoexec=1\r\nCount=2\r\n[URL0]\r\nstrUrl=http://h/1.pdf\r\n"
                             "UrlName=一版\r\n[URL1]\r\nstrUrl=http://h/x.htm\r\nUrlName=\r\n"));
  PageInfo page;
  LinkList list;
  ReadHandOverFile(path, page, list);
  EXPECT_EQ(page.title, "晨报 第一版");
  // The Windows path keeps its drive letter but its backslashes become slashes.
  EXPECT_EQ(page.sourceFile, "C:/Temp/page.txt");
  EXPECT_TRUE(page.autoexec);
  ASSERT_EQ(list.links.size(), 2u);
  // The record reads: a tag, the marker *Q#Z#R*, then the page URL, "#*#", its scheme, host and
  // port, "#*#", the title, then the marker, each link as "link##name;", and a closing marker.
  EXPECT_EQ(AllLinksRecord(page, list),
            "AllLinks*Q#Z#R*http://news.example.cn:8080/a/b.htm#*#http://news.example.cn:8080"
            "#*#晨报 第一版*Q#Z#R*http://h/1.pdf##一版;http://h/x.htm##;*Q#Z#R*");
  // The shared record has the same head as AllLinks under its own tag, but lists only the links
  // and names passed in.
  EXPECT_EQ(SharedLinksRecord(page, {"http://h/1.pdf"}, {"一版"}),
            "共享链接数据*Q#Z#R*http://news.example.cn:8080/a/b.htm#*#http://news.example.cn:8080"
            "#*#晨报 第一版*Q#Z#R*http://h/1.pdf##一版;*Q#Z#R*");
  // Line ends are made CRLF whatever they were: "a\nb\r\nc\r" becomes "a\r\nb\r\nc\r\n".
  EXPECT_EQ(AnalysisRecord(page, "a\nb\r\nc\r"),
            "*Q#Z#R*http://news.example.cn:8080/a/b.htm#*#http://news.example.cn:8080"
            "#*#晨报 第一版*Q#Z#R*a\r\nb\r\nc\r\n*Q#Z#R*");

  // A count far beyond the file's sections reads no more than the file holds.
  EXPECT_TRUE(kxw::WriteProfileString(path, "MAIN", "Count", "2000000000"));
  // With Count raised to two billion, reading stops at the sections that exist and does not loop
  // or allocate that many entries.
  ReadHandOverFile(path, page, list);
  EXPECT_LE(list.links.size(), 3u);
  EXPECT_EQ(list.links[1], "http://h/x.htm");

  // A missing file still resets the page and the list; the empty record after it shows each field
  // left blank between its separators.
  ReadHandOverFile((dir / "missing.INI").string(), page, list);
  EXPECT_TRUE(list.links.empty());
  EXPECT_EQ(AllLinksRecord(page, list), "AllLinks*Q#Z#R*#*##*#*Q#Z#R**Q#Z#R*");
}

TEST(AnalysisReply, EntriesLieBetweenTheFirstTwoMarkers) {
  const struct {
    const char* body;
    bool marker;
    std::vector<std::string> links, names;
  } cases[] = {
      {"no marker", false, {}, {}},
      {"head#**#", true, {}, {}},
      {"x#**#http://h/1.pdf##一版;http://h/2.pdf##二版;tail#**#http://h/3.pdf##x;",
       true,
       {"http://h/1.pdf", "http://h/2.pdf"},
       {"一版", "二版"}},
      {"#**#http://h/1.pdf;", true, {"http://h/1.pdf"}, {""}},
  };
  for (const auto& c : cases) {
    bool marker = false;
    const LinkList list = ParseAnalysisReply(c.body, &marker);
    EXPECT_EQ(marker, c.marker) << c.body;
    EXPECT_EQ(list.links, c.links) << c.body;
    EXPECT_EQ(list.names, c.names) << c.body;
  }
}

TEST(LinkFilter, ListsEachHttpLinkOfTheExtensionOnce) {
  LinkList list;
  auto add = [&](const char* link, const char* name) {
    list.links.push_back(link);
    list.names.push_back(name);
  };
  add("http://h/a/01.PDF", " 一版 ");        // extension differs only in case
  add("HTTP://H/A/01.pdf", "again");         // the same link in other letters
  add("http://h/a/02.pdf?x=1", "\t  \r\n");  // blank text: its file name
  add("a/03.pdf", "short");                  // "/" as second character
  add("/04.pdf", "root");                    // "/" first
  add("http://h/a/", "dir");                 // no file name
  add("ftp://h/05.pdf", "ftp");              // not http(s)
  add("https://h/06.pdf", "六");
  add("http://h/07.jpg", "jpg");
  const auto rows = ListLinks(list, ".pdf");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].fileName, "01.PDF");
  // The link text is trimmed of its spaces; blank text at 02.pdf falls back to the file name.
  EXPECT_EQ(rows[0].text, "一版");
  // The row's extension is the lower-case one, though the link wrote ".PDF".
  EXPECT_EQ(rows[0].extension, ".pdf");
  EXPECT_EQ(rows[1].fileName, "02.pdf");
  EXPECT_EQ(rows[1].text, "02.pdf");
  EXPECT_EQ(rows[2].link, "https://h/06.pdf");
  EXPECT_TRUE(ListLinks(list, ".gif").empty());

  LinkList many;
  for (int i = 0; i < 1005; ++i) many.links.push_back("http://h/" + std::to_string(i) + ".pdf");
  // 1005 matching links are cut to kMaxListedLinks, and the upper-case ".PDF" filter still matches
  // the lower-case links.
  EXPECT_EQ(ListLinks(many, ".PDF").size(), kMaxListedLinks);
}

TEST(LinkFilter, FileNamesAndExtensions) {
  const struct {
    const char* link;
    const char* name;
    const char* ext;
  } cases[] = {
      {"http://h/a/b.pdf?x=1&y=2", "b.pdf", ".pdf"},
      {"http://h/a/", "", ""},
      {"", "", ""},
      {"http://h/a/b.tar.gz", "b.tar.gz", ".gz"},
      {"http://h/a/readme", "readme", ""},
      // Names decode as UTF-8, else as GBK; bytes of neither stay as they came.
      {"http://h/p/%E6%8A%A5%E7%BA%B8%20%E7%AC%AC1%E7%89%88.pdf", "报纸 第1版.pdf", ".pdf"},
      {"http://h/p/%B1%A8%D6%BD.pdf?x=%E6", "报纸.pdf", ".pdf"},
      {"http://h/p/%FF%FF.pdf", "%FF%FF.pdf", ".pdf"},
      {"http://h/p/a%2Epdf", "a.pdf", ".pdf"},
      {"http://h/p/100%25.pdf", "100%.pdf", ".pdf"},
      // A "%" that is no escape (not two hex digits after it) stays as written.
      {"http://h/files/50%.pdf", "50%.pdf", ".pdf"},
      {"http://h/a%zzb.pdf", "a%zzb.pdf", ".pdf"},
      {"http://h/p/a.pdf%", "a.pdf%", ".pdf%"},
      {"http://h/p/a.pdf%4", "a.pdf%4", ".pdf%4"},
      {"http://h/p/%41%4.pdf", "A%4.pdf", ".pdf"},
      {"http://h/p/%B1%A8%D6%BD%.pdf", "报纸%.pdf", ".pdf"},
      {"http://h/p/%%41.pdf", "%A.pdf", ".pdf"}};
  // The name is the part after the last "/" with the query dropped, then percent-decoded; the
  // extension runs from its last dot to the end, so "a.pdf%4" gives ".pdf%4".
  for (const auto& c : cases) {
    EXPECT_EQ(GetUrlFileName(c.link), c.name) << c.link;
    EXPECT_EQ(FileExtension(GetUrlFileName(c.link)), c.ext) << c.link;
  }
}

TEST(PageFolder, TitlesAreCleanedAndCutOnACharacterBoundary) {
  // One ASCII letter and 20 Chinese characters are 41 GBK bytes; a cut at 40 bytes must not
  // split the last character.
  const std::string twenty = "人民日报第一版要闻国内国际财经体育文化教";
  // 1 + 20 × 2 = 41 bytes, so a 40-byte cut would land inside 教 and the name keeps 39.
  ASSERT_EQ(kxw::ToGbk("a" + twenty).size(), 41u);
  const struct {
    std::string title;
    std::string clean;
  } cases[] = {
      {"a" + twenty, "a人民日报第一版要闻国内国际财经体育文化"},  // 40 bytes would split 教
      {"  晨报: 2026/12/13 (A01) ", "晨报20261213A01"},
      {"\\/:*?<>|-~!@#$%^&()=+;',.[]{} \"", ""},
      {"../../etc", "etc"},
  };
  // Spaces and the listed punctuation are removed, not replaced: "晨报: 2026/12/13 (A01)" becomes
  // "晨报20261213A01", and "../../etc" loses its dots and slashes.
  for (const auto& c : cases) {
    const std::string clean = CleanFolderName(c.title);
    EXPECT_EQ(clean, c.clean) << c.title;
    EXPECT_LE(kxw::ToGbk(clean).size(), 40u);
    EXPECT_EQ(kxw::FromGbk(kxw::ToGbk(clean)), clean);  // no broken character
  }
}

// The folder is root/title/date; a second run on the same date gets "_2" instead of reusing the
// first folder, whose file stays untouched.
TEST(PageFolder, EachRunGetsAFolderOfItsOwn) {
  TempFolder root;
  const std::string first = MakePageFolder(root.path().string(), "晨报");
  WriteFile(std::filesystem::path(first) / "001_a.pdf", "kept");
  const std::string second = MakePageFolder(root.path().string(), "晨报");
  EXPECT_EQ(first, root.path().string() + "/晨报/" + DateFolderName());
  EXPECT_EQ(second, first + "_2");
  EXPECT_EQ(ReadFile(std::filesystem::path(first) / "001_a.pdf"), "kept");
  // Nothing left of the title: the date folder lies directly in the root.
  EXPECT_EQ(MakePageFolder(root.path().string(), " ::: "),
            root.path().string() + "/" + DateFolderName());
}

TEST(PageFolder, QueueFileNamesStayInsideTheFolder) {
  // The queue number is padded to three digits; 1000 keeps all four.
  EXPECT_EQ(QueueFileName(1, "01.pdf"), "001_01.pdf");
  EXPECT_EQ(QueueFileName(12, "a\\..\\b.pdf"), "012_a_.._b.pdf");
  EXPECT_EQ(QueueFileName(1000, "x.pdf"), "1000_x.pdf");
  // %2F and %00 decode to "/" and a NUL byte, and both become "_" like the backslashes above, so
  // no name can climb out of the folder.
  EXPECT_EQ(QueueFileName(3, GetUrlFileName("http://h/a%2Fb%00.pdf")), "003_a_b_.pdf");
}

// A name is cut to the room the folder leaves in the pack's page-path field (GBK bytes) and
// to what a file name may hold on disk (UTF-8 bytes), on a character boundary, keeping its
// number and extension.
TEST(PageFolder, QueueFileNamesFitTheRoomTheFolderLeaves) {
  std::string chinese;
  for (int i = 0; i < 150; ++i) chinese += "版";
  const struct {
    std::string link;
    std::size_t room;
    std::string name;
  } cases[] = {
      {chinese + ".pdf", 20, "001_版版版版版版.pdf"},         // 4 + 12 + 4 GBK bytes
      {chinese + ".pdf", 21, "001_版版版版版版.pdf"},         // never half a character
      {"ab" + chinese + ".pdf", 21, "001_ab版版版版版.pdf"},  // 4 + 2 + 10 + 4
      {chinese + ".pdf", kMaxPagePath, "001_" + chinese.substr(0, 3 * 79) + ".pdf"},
      {std::string(300, 'a') + ".pdf", 60, "001_" + std::string(52, 'a') + ".pdf"},
      {std::string(300, 'a') + ".pdf", 1000, "001_" + std::string(238, 'a') + ".pdf"},
  };
  // Room 20 holds "001_" (4 bytes) + 6 × 版 (12 GBK bytes) + ".pdf" (4). Room 60 holds 52 letters.
  // With room 1000 the on-disk byte limit cuts first, leaving 238 letters.
  for (const auto& c : cases) {
    const std::string name = QueueFileName(1, c.link, c.room);
    EXPECT_EQ(name, c.name) << c.room;
    EXPECT_LE(kxw::ToGbk(name).size(), c.room);
    EXPECT_LE(name.size(), kMaxQueueFileName);
  }
}

TEST(PageFolder, APagePathThePackStoresFitsItsField) {
  const std::string shallow = "/home/u/KXW/MyData/晨报/2026_12_14";
  std::string deep = "/home/u/KXW/MyData";
  for (int i = 0; i < 14; ++i) deep += "/很深的文件夹";
  ASSERT_GT(kxw::ToGbk(deep).size() + kMinNameRoom, kMaxPagePath);
  // The room is what the field has left after the folder and its trailing slash, both counted in
  // GBK bytes.
  const std::size_t room = QueueNameRoom(shallow);
  EXPECT_EQ(room, kMaxPagePath - kxw::ToGbk(shallow + "/").size());
  std::string chinese;
  for (int i = 0; i < 150; ++i) chinese += "版";
  const std::string name = QueueFileName(1, chinese + ".pdf", room);
  EXPECT_EQ(PagePathInPack(shallow, name), shallow + "/" + name);
  // A name built to exactly that room makes the stored path fill the field to the byte.
  EXPECT_EQ(kxw::ToGbk(PagePathInPack(shallow, name)).size(), kMaxPagePath);
  // A folder that leaves too little room: the pack names the file alone, which the reader
  // looks for in the pack's folder.
  EXPECT_EQ(QueueNameRoom(deep), kMaxPagePath);
  // Because the deep folder leaves less than kMinNameRoom, the name gets the whole field, and the
  // stored path drops the folder.
  const std::string deepName = QueueFileName(1, chinese + ".pdf", QueueNameRoom(deep));
  EXPECT_EQ(PagePathInPack(deep, deepName), deepName);
  EXPECT_LE(kxw::ToGbk(deepName).size(), kMaxPagePath);
}

TEST(PageFolder, PdfModeComesFromTheFirstMatchingSection) {
  TempFolder dir;
  const std::string ini = (dir / "mupdfurl.INI").string();
  WriteFile(ini,
            "[MAIN]\r\nCount=3\r\n[URL1]\r\nUrl= \r\nMode=GIF\r\n[URL2]\r\n"
            "Url=paper.cn | epaper.example |\r\nMode=MUPDF\r\n[URL3]\r\nUrl=example\r\n"
            "Mode=JPG\r\n");
  // epaper.example also contains "example", but [URL2] comes before [URL3] so MUPDF wins. The
  // blank Url in [URL1] matches nothing, and sections are numbered from 1 up to Count.
  EXPECT_EQ(LookupPdfMode(ini, "http://epaper.example/1.htm"), "MUPDF");
  EXPECT_EQ(LookupPdfMode(ini, "http://www.example/1.htm"), "JPG");
  EXPECT_EQ(LookupPdfMode(ini, "http://EPAPER.EXAMPLE/"), "");  // case counts
  EXPECT_EQ(LookupPdfMode((dir / "none.INI").string(), "http://epaper.example/"), "");
}

}  // namespace
}  // namespace fetchwell
