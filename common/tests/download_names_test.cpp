#include <gtest/gtest.h>

#include "common/download_names.h"
#include "tests/support/turkish_locale.h"

namespace kxw {
namespace {

TEST(DownloadNames, OnlyHttpHttpsAndFtpUrlsAreUrlsForTheEngines) {
  const struct {
    const char* text;
    bool download;  // the HTTP engine takes it
    bool http;      // http or https: a web seed, a web page's link
    bool url;
  } cases[] = {
      {"http://127.0.0.1:80/a.pdf", true, true, true},
      {"HTTPS://host/a", true, true, true},
      {"ftp://host/a.torrent", true, false, true},
      {"FTP://user@host/a b.pdf", true, false, true},
      {"https://", false, false, true},
      {"http:///etc/passwd", false, false, true},
      {"ftps://host/a", false, false, true},
      {"file:///etc/passwd", false, false, true},
      {"gopher://x", false, false, true},
      {"/home/user/a.torrent", false, false, false},
      {"C:\\Data\\a.torrent", false, false, false},
      {"a.torrent?from=http://host/", false, false, false},
      {"", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsDownloadUrl(c.text), c.download) << c.text;
    EXPECT_EQ(IsHttpUrl(c.text), c.http) << c.text;
    EXPECT_EQ(LooksLikeUrl(c.text), c.url) << c.text;
  }
}

// A scheme is of ASCII letters, also where the user's locale takes other bytes for letters.
TEST(DownloadNames, ASchemeIsAsciiUnderASingleByteLocale) {
  const test::TurkishLocale latin("ISO-8859-9");
  if (!latin.Active()) GTEST_SKIP() << "tr_TR.ISO-8859-9 cannot be made here";
  EXPECT_TRUE(LooksLikeUrl("caf://x"));
  EXPECT_FALSE(LooksLikeUrl("caf\xE9://x"));
}

TEST(DownloadNames, ATargetIsOnePlainName) {
  const struct {
    std::string given;
    std::string kept;
  } cases[] = {
      {"issue.KXW", "issue.KXW"},
      {"报纸 第1期.pdf", "报纸 第1期.pdf"},
      {"../../.bashrc", ".._.._.bashrc"},
      {"sub/dir/a.pdf", "sub_dir_a.pdf"},
      {"C:\\Windows\\a.pdf", "C:_Windows_a.pdf"},
      {"/etc/passwd", "_etc_passwd"},
      {"a\nb\tc", "a_b_c"},
      {"  spaced  ", "spaced"},
      {"..", ""},
      {".", ""},
      {"   ", ""},
      {"", ""},
      {std::string(300, 'x'), std::string(255, 'x')},
      // Cut on a character boundary: 85 three-byte characters fill 255 bytes exactly, the
      // 86th does not fit.
      {[] {
         std::string s;
         for (int i = 0; i < 86; ++i) s += "期";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 85; ++i) s += "期";
         return s;
       }()},
      {std::string(254, 'x') + "期", std::string(254, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(SanitiseFileName(c.given), c.kept) << c.given;
}

}  // namespace
}  // namespace kxw
