/*
 * Tests the text helpers case by case. Both SplitText overloads are run on empty, leading, doubled
 * and trailing separators, on a full caller array and on the 1,000-part limit. The file also
 * covers the host and file name taken from URLs, line-end folding, and ClearFolder on files,
 * subfolders, symbolic links and a folder of more than 5,000 entries. Folders come from
 * TempFolder, and files are written and read through the test support helpers.
 */
#include "common/text_ops.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_folder.h"

namespace kxw {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(SplitText, SplitsAtEveryExactSeparator) {
  struct Case {
    std::string_view text, separator;
    size_t capacity;
    int last;
    std::vector<std::string> parts;
  } cases[] = {
      {"a$$##b$$##", "$$##", 10, 2, {"a", "b", ""}},
      {"", "$$##", 10, -1, {}},
      {"abc", ";", 10, 0, {"abc"}},
      {";a", ";", 10, 1, {"", "a"}},
      {"a;;b", ";", 10, 2, {"a", "", "b"}},
      {"a;b;c;d", ";", 2, 1, {"a", "b"}},  // the rest is dropped when the array is full
      {"xAy", "a", 10, 0, {"xAy"}},        // case matters
      {"晨报##第3页##", "##", 10, 2, {"晨报", "第3页", ""}},
      {"报晨报", "报", 10, 2, {"", "晨", ""}},
      {"abc", "", 10, 0, {"abc"}},  // an empty separator is never found
      {"abc", ";", 0, -1, {}},
  };
  for (const Case& c : cases) {
    // Every slot starts as "stale", so a slot that the split neither fills nor clears shows up in
    // the comparison.
    std::vector<std::string> parts(c.capacity, "stale");
    EXPECT_EQ(SplitText(c.text, parts, c.separator), c.last) << c.text;
    // Trimming drops the slots past the expected parts, so only the stored parts are compared
    // here; clearing of the rest is checked in the later tests.
    parts.resize(c.parts.size());
    EXPECT_EQ(parts, c.parts) << c.text;
    // The vector overload must return exactly the parts the array overload stored, with no
    // padding.
    EXPECT_EQ(SplitText(c.text, c.separator, c.capacity), c.parts) << c.text;
  }
}

TEST(SplitText, StopsAtTheCallersArrayAndAtAThousand) {
  std::string text;
  // Part i reads as the text of i, so the index where the split stopped can be read off the last
  // part.
  for (int i = 0; i < 1500; ++i) text += std::to_string(i) + "$$##";
  struct Case {
    size_t arraySize;
    int last;
  } cases[] = {{1000, 999}, {100, 99}, {1200, 999}, {10, 9}};
  for (const Case& c : cases) {
    std::vector<std::string> parts(c.arraySize, "stale");
    ASSERT_EQ(SplitText(text, parts, "$$##"), c.last) << c.arraySize;
    EXPECT_EQ(parts[c.last], std::to_string(c.last));
    // Callers read the parts after the last one as empty texts.
    for (size_t i = c.last + 1; i < parts.size(); ++i) ASSERT_EQ(parts[i], "") << i;
  }
  // The trailing separator would give a 1,501st empty part, but the limit keeps exactly 1,000.
  EXPECT_EQ(SplitText(text, "$$##", 5000).size(), 1000u);
}

TEST(SplitText, ReusedArrayHoldsNoPartsOfAnEarlierSplit) {
  std::vector<std::string> fields(100);
  ASSERT_EQ(SplitText("a;b;c;d", fields, ";"), 3);
  // After a four-part split, this two-part split must empty slots 2 and 3 rather than leave "c"
  // and "d" there.
  ASSERT_EQ(SplitText("e;f", fields, ";"), 1);
  EXPECT_EQ(fields[0], "e");
  EXPECT_EQ(fields[2], "");
  EXPECT_EQ(fields[3], "");
  // An empty text stores nothing and clears every slot, including slot 0.
  ASSERT_EQ(SplitText("", fields, ";"), -1);
  EXPECT_EQ(fields[0], "");
}

TEST(UrlText, Host) {
  struct Case {
    std::string_view url, host;
  } cases[] = {
      {"http://news.example.test:81/a/b", "http://news.example.test:81"},
      {"HTTP://News.Example.Test/x.htm", "http://News.Example.Test"},
      {"http://host.test", "http://host.test"},
      {"a/b", "a"},
      {"host.test", "host.test"},
      {"ftp://host.test/a", "ftp:"},
      {"", ""},
      {"https://news.example.test:8443/a/b", "https://news.example.test:8443"},
      {"HTTPS://News.Example.Test/x.htm", "https://News.Example.Test"},
      {"https://host.test/go?to=http://other.test/", "https://host.test"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetUrlHost(c.url), c.host) << c.url;
}

TEST(UrlText, FileName) {
  struct Case {
    std::string_view url, name;
  } cases[] = {
      {"http://host.test/p/x.htm?a=1", "x.htm"},
      {"http://host.test/p/x.htm", "x.htm"},
      {"http://host.test/p/", "NotTemp.Txt"},
      {"http://host.test/p/?a=1", "NotTemp.Txt"},
      {"http://host.test/p/第3页.htm?a=1?b", "第3页.htm"},
      {"x.htm", "x.htm"},
      {"", "NotTemp.Txt"},
      {"http://host.test/p/..", "NotTemp.Txt"},
      {"http://host.test/p/.?a=1", "NotTemp.Txt"},
  };
  // A URL ending in "/" leaves an empty last part, which yields the fallback name, as do "." and
  // "..".
  for (const Case& c : cases) EXPECT_EQ(UrlFileName(c.url), c.name) << c.url;
}

TEST(ShownLineEnds, EachLineEndInEitherOrderBecomesOneLineFeed) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"晨报\n\r晚报\n\r", "晨报\n晚报\n"},
      {"a\r\nb", "a\nb"},
      {"问\n\r\n\r答", "问\n\n答"},
      {"a\r\n\r\nb", "a\n\nb"},
      {"a\rb\nc", "a\nb\nc"},
      {"a\n\nb", "a\n\nb"},
      {"", ""},
  };
  // "\n\r\n\r" is two pairs, so it gives two line feeds, not three or four.
  for (const auto& c : cases) EXPECT_EQ(kxw::ShownLineEnds(c.text), c.shown) << c.text;
}

TEST(ClearFolder, DeletesFilesAndLinksButNoFoldersOrLinkTargets) {
  TempFolder outside;
  WriteFile(outside / "target.txt", "keep");
  fs::create_directory(outside / "dir");
  WriteFile(outside / "dir" / "inner.txt", "keep");

  TempFolder folder;
  WriteFile(folder / "a.htm", "x");
  WriteFile(folder / "第3页.jpg", "x");
  fs::create_directory(folder / "sub");
  WriteFile(folder / "sub" / "nested.txt", "keep");
  // The links point outside the folder (or, for the dangling one, to nothing), so targets that
  // survive show that only the links themselves were removed.
  fs::create_symlink(outside / "target.txt", folder / "file-link");
  fs::create_directory_symlink(outside / "dir", folder / "dir-link");
  fs::create_symlink(folder / "missing", folder / "dangling-link");

  // The trailing "/" must not change which folder is cleared.
  EXPECT_TRUE(ClearFolder(folder.path().string() + "/"));

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    left.push_back(entry.path().filename().string());
  }
  // Only the real subfolder remains; the link to a folder is removed as a link.
  EXPECT_EQ(left, std::vector<std::string>{"sub"});
  EXPECT_EQ(ReadFile(folder / "sub" / "nested.txt"), "keep");
  EXPECT_EQ(ReadFile(outside / "target.txt"), "keep");
  EXPECT_EQ(ReadFile(outside / "dir" / "inner.txt"), "keep");
}

TEST(ClearFolder, DeletesAtMostFiveThousandEntriesPerCall) {
  TempFolder folder;
  // With 5,003 files, one call removes 5,000 and leaves 3, and a second call removes those.
  for (int i = 0; i < 5003; ++i) WriteFile(folder / std::to_string(i), "");
  EXPECT_TRUE(ClearFolder(folder.path().string()));
  auto count = [&] {
    return std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator());
  };
  EXPECT_EQ(count(), 3);
  EXPECT_TRUE(ClearFolder(folder.path().string()));
  EXPECT_EQ(count(), 0);
}

TEST(ClearFolder, EmptyNameFailsAndMissingFolderIsFine) {
  TempFolder folder;
  EXPECT_FALSE(ClearFolder(""));
  // A missing folder makes the listing fail, which gathers no entries and still returns true.
  EXPECT_TRUE(ClearFolder((folder / "missing").string()));
}

}  // namespace
}  // namespace kxw
