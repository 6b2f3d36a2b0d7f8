// Reading guide files and the names built from their fields.
#include <gtest/gtest.h>

#include "client/downloads/guide_file.h"
#include "common/codepage.h"
#include "tests/support/test_folder.h"

namespace harrowen {
namespace {

std::string Line(int fields) {
  std::string line = "KXWDownFileType";
  for (int i = 1; i < fields; ++i) line += "##**f" + std::to_string(i);
  return line;
}

TEST(GuideFileTest, ExtensionInAnyLetterCase) {
  for (const char* path : {"/a/x.KXG", "/a/x.kxg", "/a/x.KxG", "/a/b c.kXg"})
    EXPECT_TRUE(HasGuideExtension(path)) << path;
  for (const char* path : {"/a/x.txt", "/a/x.kxgz", "/a/kxg", "/a/x.kx"})
    EXPECT_FALSE(HasGuideExtension(path)) << path;
}

TEST(GuideFileTest, FieldCounts) {
  kxw::test::TempFolder folder;
  struct Case {
    std::string line;
    bool accepted;
  } cases[] = {{Line(3), false},
               {Line(4), true},
               {Line(9), true},
               {Line(13), true},
               {Line(14), false},
               {"", false},
               {"  \t" + Line(4) + " \r\nsecond##**a##**b##**c##**d", true}};
  // Each case writes one guide file: lines of 4 to 13 fields are accepted, while 3 or fewer, 14,
  // or an empty file are refused. Blanks around the first line and its CRLF are dropped, and field
  // 3 still reads "f3" when a second line of other fields follows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    kxw::test::WriteFile(folder / "g.KXG", c.line);
    const auto fields = ReadGuideFields((folder / "g.KXG").string());
    ASSERT_EQ(fields.has_value(), c.accepted);
    if (!fields) continue;
    // An accepted guide comes back with at least nine fields, so the callers can index fields 1 to
    // 8 without checking the count.
    EXPECT_GE(fields->size(), 9u);
    EXPECT_EQ((*fields)[0], "KXWDownFileType");
    EXPECT_EQ((*fields)[3], "f3");
  }
  // A four-field line reads field 4 as empty rather than failing.
  kxw::test::WriteFile(folder / "g.KXG", Line(4));
  EXPECT_EQ((*ReadGuideFields((folder / "g.KXG").string()))[4], "");
  EXPECT_FALSE(ReadGuideFields((folder / "missing.KXG").string()));
}

TEST(GuideFileTest, LineIsReadInCodePage936) {
  kxw::test::TempFolder folder;
  // The file holds code page 936 bytes, which are read back as the original text; the empty field
  // 2 keeps its place.
  kxw::test::WriteFile(folder / "g.KXG",
                       kxw::ToGbk("KXWDownFileType##**u##**##**人民日报2026-12-13##**A01"));
  EXPECT_EQ((*ReadGuideFields((folder / "g.KXG").string()))[3], "人民日报2026-12-13");
}

TEST(GuideFileTest, FilesOfAFileDownload) {
  // The file name is the name field, then the BookID, then the extension after the last dot of the
  // URL's last part ("x.Y.KXW" gives ".KXW"). The state file takes ".sta" in the state folder.
  // Title and date come from splitting the name before its trailing date.
  const auto files =
      FilesOfFileDownload("http://h/p/x.Y.KXW", "人民日报2026-12-13", "A01", "/d", "/s");
  ASSERT_TRUE(files);
  EXPECT_EQ(files->fileName, "人民日报2026-12-13A01.KXW");
  EXPECT_EQ(files->localFile, "/d/人民日报2026-12-13A01.KXW");
  EXPECT_EQ(files->stateFile, "/s/人民日报2026-12-13A01.sta");
  EXPECT_EQ(files->title, "人民日报");
  EXPECT_EQ(files->date, "2026-12-13");
  // No dot in the URL's last part: no extension.
  EXPECT_EQ(FilesOfFileDownload("http://h.cn/p.q/file", "报2026-12-13", "A", "/d", "/s")->fileName,
            "报2026-12-13A");
}

TEST(GuideFileTest, FieldsThatWouldLeadOutsideTheirFolderAreRefused) {
  struct Case {
    const char* url;
    std::string name;
    std::string id;
  } cases[] = {{"http://h/x.KXW", "", ""},           {"http://h/x.KXW", "../报", "A"},
               {"http://h/x.KXW", "报", "a/b"},      {"http://h/x.KXW", "报", "a\\b"},
               {"http://h/x.KXW", "报\n", "A"},      {"http://h/x.KXW", "报", "A\x01"},
               {"http://h/x..\\..\\KXW", "报", "A"}, {"http://h/x.KXW", std::string(300, 'a'), "A"},
               {"http://h/x.KXW", "..", "."}};
  // Each case would put a file outside "/d" or "/s", or give an unusable name: separators, "..",
  // control characters, an empty or 300-character name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "|" + c.id + "|" + c.url);
    EXPECT_FALSE(FilesOfFileDownload(c.url, c.name, c.id, "/d", "/s"));
  }
}

TEST(GuideFileTest, FourFieldGuideWithoutBookIdNamesNoFiles) {
  EXPECT_FALSE(FilesOfFileDownload("http://h/p/x.KXW", "晨报2026-12-13", "", "/d", "/s"));
}

TEST(GuideFileTest, GuideCopiesOfDifferentIssuesDoNotMeet) {
  // The BookID and "_" prefix the copy's name, so same-named guides of two issues differ. An empty
  // BookID keeps the bare name, and "../x" is refused.
  EXPECT_NE(*GuideCopyPath("/g", "/a/issue.KXG", "A01"),
            *GuideCopyPath("/g", "/b/issue.KXG", "A02"));
  EXPECT_EQ(*GuideCopyPath("/g", "/a/issue.KXG", "A01"), "/g/A01_issue.KXG");
  EXPECT_EQ(*GuideCopyPath("/g", "/a/issue.KXG", ""), "/g/issue.KXG");
  EXPECT_FALSE(GuideCopyPath("/g", "/a/issue.KXG", "../x"));
}

}  // namespace
}  // namespace harrowen
