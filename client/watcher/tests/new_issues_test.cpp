// The watcher's texts: the page's list, the announced keys, the new issues of a page, the cut
// of a long announced file and the guide file names.
#include "client/watcher/new_issues.h"

#include <gtest/gtest.h>

#include "common/codepage.h"

namespace {

using harrowen::AnnouncedKeys;
using harrowen::FindNewIssues;
using harrowen::ParseWatchPage;

// Builds count entries K0, K1, … with only a key and a title each; 501 of them exceed the cap on
// parsed entries by one.
std::string Entries(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += "K" + std::to_string(i) + "#_#T;";
  return list;
}

TEST(WatchPage, SplitsTheListAndTheWatchValue) {
  struct Case {
    std::string text;
    std::vector<std::string> keys;
    std::string watchParam;
  };
  // Case two: both the empty entry between ";;" and the entry with an empty key are dropped; the
  // part after the second separator is r1 and the tail after the third is ignored. Case three has
  // no closing separator, so the list runs to the end of the text and r1 stays empty.
  const Case cases[] = {
      {"<p>no list here</p>", {}, ""},
      {"head#____#K1#_#T1#_#c#_#g;;#_#T#_#c#_#g;K2#_#T2#____#R1V#____#tail", {"K1", "K2"}, "R1V"},
      {"x#____#K#_#T", {"K"}, ""},
      {"x#____#K#_#T#____##____#", {"K"}, ""},
      {"x#____#" + Entries(501) + "#____#v", {}, "v"},  // only the first 500 entries count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    const harrowen::WatchPage page = ParseWatchPage(c.text);
    EXPECT_EQ(page.watchParam, c.watchParam);
    // The long case is recognised by its size: it checks the 500-entry cap and that the entries
    // kept are the first ones, ending at K499.
    if (c.keys.empty() && c.text.size() > 1000) {
      ASSERT_EQ(page.entries.size(), 500u);
      EXPECT_EQ(page.entries.back().key, "K499");
      continue;
    }
    std::vector<std::string> keys;
    for (const auto& entry : page.entries) keys.push_back(entry.key);
    EXPECT_EQ(keys, c.keys);
  }
  // Fields after the fourth are ignored, and fields keep their spaces here; FindNewIssues trims
  // the guide address later.
  const auto fields =
      ParseWatchPage("#____#K#_#标题#_#http://c/#_# http://g/a.KXG #_#extra").entries;
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].title, "标题");
  EXPECT_EQ(fields[0].clickUrl, "http://c/");
  EXPECT_EQ(fields[0].guideUrl, " http://g/a.KXG ");
}

TEST(WatchPage, NewIssuesAreThoseWhoseExactKeyWasNotAnnounced) {
  struct Case {
    const char* name;
    std::string page;       // the list
    std::string announced;  // the file's text
    std::string keysLine, noticeText;
    std::vector<std::pair<std::string, std::string>> fetches;  // url, key
  };
  // "9#_#;" announces the key "9", not "K9". In "A#_#;K5", K5 has no end marker after it, so it is
  // not a key. The key "\r\nK7" is stored as "K7", which the file already holds, so it is not new.
  const Case cases[] = {
      {"announced before", "K1#_#T1#_#c#_#http://g/1", "A#_#;K1#_#;\r\nB#_#;\r\n", "", "", {}},
      {"two new, one without a guide",
       "K1#_#晨报#_#c#_# http://g/1 ;K2#_#周刊#_#c#_#",
       "",
       "K1#_#;K2#_#;",
       "晨报\n\r周刊\n\r",
       {{"http://g/1", "K1"}}},
      {"a longer announced key is another key",
       "K1#_#T#_#c#_#",
       "XK1#_#;K10#_#;\r\n",
       "K1#_#;",
       "T\n\r",
       {}},
      {"the key is compared untrimmed, fetched trimmed",
       " K3#_#T#_#c#_#http://g/3",
       "K3#_#;\r\n",
       " K3#_#;",
       "T\n\r",
       {{"http://g/3", "K3"}}},
      {"a key in a cut first line", "K9#_#T#_#c#_#", "9#_#;\r\n", "K9#_#;", "T\n\r", {}},
      {"text after the last separator is no key",
       "K5#_#T#_#c#_#",
       "A#_#;K5",
       "K5#_#;",
       "T\n\r",
       {}},
      {"a key repeated on the page counts once",
       "K1#_#T#_#c#_#u;K1#_#T#_#c#_#u",
       "",
       "K1#_#;",
       "T\n\r",
       {{"u", "K1"}}},
      {"line breaks of a key stay out of the file", "\r\nK7#_#T#_#c#_#", "K7#_#;\r\n", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const harrowen::NewIssues found =
        FindNewIssues(ParseWatchPage("#____#" + c.page + "#____#"), AnnouncedKeys(c.announced));
    EXPECT_EQ(found.keysLine, c.keysLine);
    EXPECT_EQ(found.noticeText, c.noticeText);
    std::vector<std::pair<std::string, std::string>> fetches;
    for (const auto& f : found.fetches) fetches.emplace_back(f.url, f.key);
    EXPECT_EQ(fetches, c.fetches);
  }
}

TEST(WatchPage, LongAnnouncedFileLosesItsFirstCharactersBeforeTheNewLine) {
  const std::string ascii20000 = std::string(19998, 'a') + "\r\n";
  std::string chinese16000;
  for (int i = 0; i < 16000; ++i) chinese16000 += "报";
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // 15358 b's plus CRLF are exactly 15360 characters and are kept whole, while one more character
  // triggers the cut. 16000 Chinese characters of three UTF-8 bytes each lose 6143 characters
  // (18429 bytes), and since that text has no final line break, one is added before the new line.
  const Case cases[] = {
      {"empty", "", "N#_#;\r\n"},
      {"without a final line break", "A#_#;", "A#_#;\r\nN#_#;\r\n"},
      {"at the limit", std::string(15358, 'b') + "\r\n", std::string(15358, 'b') + "\r\nN#_#;\r\n"},
      {"one above the limit", std::string(15359, 'b') + "\r\n",
       std::string(15359 - 6143, 'b') + "\r\nN#_#;\r\n"},
      {"20,000 characters", ascii20000, ascii20000.substr(6143) + "N#_#;\r\n"},
      {"counted in characters", chinese16000, chinese16000.substr(6143 * 3) + "\r\nN#_#;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(harrowen::AddAnnouncedLine(c.text, "N#_#;"), c.expected);
  }
}

TEST(WatchPage, PageTextIsUtf8OrReadAsGbk) {
  const std::string utf8 = "#____#K#_#晨报#____#";
  EXPECT_EQ(harrowen::PageTextAsUtf8(utf8), utf8);
  EXPECT_EQ(harrowen::PageTextAsUtf8(kxw::ToGbk(utf8)), utf8);
  // ASCII text is valid UTF-8, so it comes back unchanged.
  EXPECT_EQ(harrowen::PageTextAsUtf8("plain"), "plain");
}

TEST(WatchPage, GuideFileNameIsOnePlainName) {
  // ".." alone and blank keys give no name. 251 k's plus ".KXG" make 255 bytes, the usual limit
  // for a file name, so 252 k's give none. Slashes and backslashes become "_".
  const std::pair<std::string, std::string> cases[] = {
      {"  K1 ", "K1.KXG"},
      {"../../etc/x", ".._.._etc_x.KXG"},
      {"..", ""},
      {"   ", ""},
      {std::string(252, 'k'), ""},
      {std::string(251, 'k'), std::string(251, 'k') + ".KXG"},
      {"报纸\\A", "报纸_A.KXG"},
  };
  for (const auto& [key, name] : cases) EXPECT_EQ(harrowen::GuideFileName(key), name) << key;
}

}  // namespace
