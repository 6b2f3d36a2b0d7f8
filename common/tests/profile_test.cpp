/*
 * Tests the profile calls on GBK files written from UTF-8 text into a temporary folder. Lookups
 * cover case folding, trimming, quotes and repeated names, and integers are parsed like the
 * system. Each edit must change only its own part of the file, under both CRLF and LF endings.
 * Refused writes, new files, symbolic links and file modes are checked on the bytes on disk.
 */
#include "common/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "common/codepage.h"
#include "tests/support/test_folder.h"

namespace kxw {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Writes a UTF-8 text to disk as GBK, the way the system's ini files are stored.
std::string WriteGbk(const TempFolder& folder, std::string_view utf8) {
  // Every call in one folder writes the same test.ini, replacing what an earlier call wrote.
  std::string file = (folder / "test.ini").string();
  WriteFile(file, ToGbk(utf8));
  return file;
}

// Replaces every "¶" by the file's own line ending.
std::string WithEnding(std::string text, std::string_view ending) {
  // "¶" takes 2 bytes in UTF-8, hence the replaced length; each search restarts from the front,
  // which ends because no ending contains the sign.
  for (size_t at; (at = text.find("¶")) != std::string::npos;) text.replace(at, 2, ending);
  return text;
}

// Mixes LF and CRLF lines, ends unterminated, has a key before any section, a section name padded
// with blanks and a second section named main.
constexpr std::string_view kLookupFile =
    "; settings\n"
    "top=before any section\n"
    "[MAIN]\n"
    "Name=Alpha\n"
    "  Spaced   =   padded value   \n"
    "Quoted=\"  kept blanks  \"\n"
    "Single='x'\n"
    "Mismatch=\"y'\n"
    "Empty=\n"
    "QuotedEmpty=\"\"\n"
    "Dup=first\n"
    "Dup=second\n"
    "NoEquals line\n"
    ";Commented=yes\n"
    "[  登录配置  ]\r\n"
    "用户名=张三\r\n"
    "[main]\n"
    "Late=only in the second MAIN\n"
    "[Other]\n"
    "Name=Beta";

TEST(Profile, LooksUpValues) {
  TempFolder folder;
  std::string file = WriteGbk(folder, kLookupFile);
  struct Case {
    std::string_view section, key, expected;
  } cases[] = {
      {"MAIN", "Name", "Alpha"},
      {"main", "NAME", "Alpha"},
      {" MAIN\t", "  name ", "Alpha"},
      {"MAIN", "Spaced", "padded value"},
      {"MAIN", "Quoted", "  kept blanks  "},
      {"MAIN", "Single", "x"},
      {"MAIN", "Mismatch", "\"y'"},
      {"MAIN", "Empty", ""},
      {"MAIN", "QuotedEmpty", ""},
      {"MAIN", "Dup", "first"},
      {"MAIN", "NoEquals line", "(default)"},
      {"MAIN", ";Commented", "(default)"},
      {"MAIN", "Late", "(default)"},  // only the first section of a name counts
      {"登录配置", "用户名", "张三"},
      {"Other", "Name", "Beta"},
      {"Other", "Spaced", "(default)"},
      {"Missing", "Name", "(default)"},
      {"", "top", "(default)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadProfileString(file, c.section, c.key, "(default)"), c.expected)
        << "[" << c.section << "] " << c.key;
  }
  EXPECT_EQ(ReadProfileString((folder / "none.ini").string(), "MAIN", "Name", "fb"), "fb");
}

TEST(Profile, ComparesDecodedTextNotGbkBytes) {
  // Two characters whose GBK forms differ only in a trail byte that looks like "A" / "a",
  // and one whose trail byte looks like "]".
  const std::string upper = FromGbk("\x81\x41");
  const std::string lower = FromGbk("\x81\x61");
  const std::string bracket = FromGbk("\x81\x5D");
  ASSERT_NE(upper, lower);
  TempFolder folder;
  std::string file =
      WriteGbk(folder, "[" + upper + "]\n" + upper + "=1\n[" + bracket + "x]\nk=2\n");

  EXPECT_EQ(ReadProfileString(file, upper, upper, "-"), "1");
  // If names were matched by folding raw GBK bytes, the trail bytes 0x41 and 0x61 would match and
  // these lookups would find "1".
  EXPECT_EQ(ReadProfileString(file, lower, upper, "-"), "-");
  EXPECT_EQ(ReadProfileString(file, upper, lower, "-"), "-");
  // A 0x5D trail byte inside the name must not end the section name.
  EXPECT_EQ(ReadProfileString(file, bracket + "x", "k", "-"), "2");

  // The lower-cased name matches no section, so the write appends a new one and the upper one
  // keeps its value.
  ASSERT_TRUE(WriteProfileString(file, lower, "k", "3"));  // a new section, not the first one
  EXPECT_EQ(ReadProfileString(file, upper, upper, "-"), "1");
  EXPECT_EQ(ReadProfileString(file, lower, "k", "-"), "3");
}

TEST(Profile, ReadsIntegersLikeTheSystem) {
  TempFolder folder;
  std::string file = WriteGbk(folder,
                              "[N]\n"
                              "plain=42\nsigned=  -17xyz\nplus=+8\nwords=abc\nempty=\n"
                              "quoted=' 12'\nminus=-\nhuge=99999999999\ntiny=-99999999999\n");
  struct Case {
    std::string_view key;
    int expected;
  } cases[] = {
      {"plain", 42},     {"signed", -17}, {"plus", 8},
      {"words", 0},      {"empty", 7},  // an empty value reads like a missing one
      {"quoted", 12},    {"minus", 0},    {"huge", INT_MAX},
      {"tiny", INT_MIN}, {"missing", 7},
  };
  // "n" finds "[N]"; ' 12' loses its quotes and then its blank, reading 12, while a lone "-" has
  // no digits and reads 0.
  for (const Case& c : cases) EXPECT_EQ(ReadProfileInt(file, "n", c.key, 7), c.expected) << c.key;
  EXPECT_EQ(ReadProfileInt((folder / "none.ini").string(), "N", "plain", -3), -3);
}

// Holds a value with a trailing blank, a line without "=", blank lines, a comment closing a
// section and an unended last line.
constexpr std::string_view kEditFile =
    "; 设置文件¶[MAIN]¶Server = old.host ¶Port=80¶odd line without equals¶¶"
    "[登录配置]¶用户名=张三¶  ; trailing comment¶¶[Tail]¶x=1";

// Each edit changes the one part `from` of the file into `to`; "¶" is the file's own line ending.
struct EditCase {
  const char* name;
  std::function<bool(const std::string&)> edit;
  std::string_view from, to;
};

// An update keeps "Server = " as it stood; a new key goes before the section's closing comment; an
// unended last line first gets "\r\n".
const EditCase kEditCases[] = {
    {"update",
     [](const std::string& f) { return WriteProfileString(f, "main", "SERVER", "new.host"); },
     "Server = old.host ¶", "Server = new.host¶"},
    {"new key",
     [](const std::string& f) { return WriteProfileString(f, "登录配置", "密码", "秘密"); },
     "用户名=张三¶", "用户名=张三¶密码=秘密\r\n"},
    {"new key after an unended last line",
     [](const std::string& f) { return WriteProfileString(f, "Tail", "y", "2"); }, "[Tail]¶x=1",
     "[Tail]¶x=1\r\ny=2\r\n"},
    {"new section", [](const std::string& f) { return WriteProfileString(f, "New", "k", "v"); },
     "[Tail]¶x=1", "[Tail]¶x=1\r\n\r\n[New]\r\nk=v\r\n"},
    {"same value", [](const std::string& f) { return WriteProfileString(f, "MAIN", "Port", "80"); },
     "Port=80¶", "Port=80¶"},
};

TEST(Profile, EditsKeepEveryOtherByte) {
  // Inserted lines end in "\r\n" in both runs, since only "¶" takes the file's ending.
  for (std::string_view ending : {"\r\n", "\n"}) {
    for (const EditCase& c : kEditCases) {
      TempFolder folder;
      std::string file = WriteGbk(folder, WithEnding(std::string(kEditFile), ending));
      std::string expected(kEditFile);
      size_t at = expected.find(c.from);
      ASSERT_NE(at, std::string::npos) << c.name;
      expected.replace(at, c.from.size(), c.to);

      ASSERT_TRUE(c.edit(file)) << c.name;
      EXPECT_EQ(ReadFile(file), ToGbk(WithEnding(expected, ending)))
          << c.name << (ending == "\n" ? " (LF)" : " (CRLF)");
    }
  }
}

TEST(Profile, WrittenValuesReadBack) {
  TempFolder folder;
  std::string file = WriteGbk(folder, WithEnding(std::string(kEditFile), "\n"));
  ASSERT_TRUE(WriteProfileString(file, "登录配置", "密码", "秘密"));
  // The second write replaces the first; reading trims the blanks, and the key is listed once,
  // without the comment line.
  ASSERT_TRUE(WriteProfileString(file, "登录配置", "密码", "  新的  "));
  EXPECT_EQ(ReadProfileString(file, "登录配置", "密码", ""), "新的");
  EXPECT_EQ(ProfileKeys(file, "登录配置"), (std::vector<std::string>{"用户名", "密码"}));
}

TEST(Profile, CreatesMissingFileInGbk) {
  TempFolder folder;
  std::string file = (folder / "new.ini").string();
  // A new file gets no blank line before its first section.
  ASSERT_TRUE(WriteProfileString(file, "登录配置", "用户名", "张三"));
  // [登录配置] / 用户名=张三 in code page 936.
  EXPECT_EQ(ReadFile(file),
            "[\xB5\xC7\xC2\xBC\xC5\xE4\xD6\xC3]\r\n\xD3\xC3\xBB\xA7\xC3\xFB=\xD5\xC5\xC8\xFD\r\n");
  EXPECT_EQ(ReadProfileString(file, "登录配置", "用户名", ""), "张三");

  // A missing folder is not created, so the write fails.
  std::string nowhere = (folder / "no" / "such.ini").string();
  EXPECT_FALSE(WriteProfileString(nowhere, "MAIN", "k", "v"));
  EXPECT_FALSE(fs::exists(folder / "no"));
}

TEST(Profile, RefusesTextThatWouldChangeTheFileStructure) {
  TempFolder folder;
  const std::string original = "[MAIN]\r\nk=v\r\n";
  std::string file = WriteGbk(folder, original);
  struct Case {
    std::string_view section, key, value;
  } cases[] = {
      {"MAIN", "k", "v\r\n[Evil]\r\nx=1"},
      {"MAIN", "k", std::string_view("v\0w", 3)},
      {"MAIN", "a=b", "v"},
      {"MAIN", "", "v"},
      {"MAIN", "[x", "v"},
      {"MAIN", ";x", "v"},
      {"MAIN", "a\nb", "v"},
      {"MA]IN", "k", "v"},
      {" ", "k", "v"},
  };
  // A refused write must also leave the file unchanged; " " is empty once trimmed.
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteProfileString(file, c.section, c.key, c.value)) << c.key << c.value;
  }
  EXPECT_EQ(ReadFile(file), original);
}

TEST(Profile, ReplacesFileKeepingModeAndLinks) {
  TempFolder folder;
  std::string target = WriteGbk(folder, "[MAIN]\nk=v\n");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  fs::path link = folder / "link.ini";
  fs::create_symlink(target, link);

  // Writing through the link replaces the target, keeping the link, the LF ending and mode 0640.
  ASSERT_TRUE(WriteProfileString(link.string(), "MAIN", "k", "w"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "[MAIN]\nk=w\n");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Only the target and the link may remain, so no temporary file is left.
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(folder.path())) entries += entry.exists();
  EXPECT_EQ(entries, 2u) << "no temporary file is left behind";
}

}  // namespace
}  // namespace kxw
