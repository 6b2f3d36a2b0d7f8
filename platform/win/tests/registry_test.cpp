/*
 * Tests for win::Registry, whose store is a text file laid out like an exported registry: a
 * bracketed section per key, @ for the default value, quoted texts and dword numbers in eight hex
 * digits. Each case points KXW_REGISTRY_FILE at a file in its own temporary folder, and Stored
 * searches that file for exact lines. The cases cover round trips, letter case, key names,
 * deleting subtrees, damaged and random files, file modes, where the file lives and two processes
 * writing at once.
 */
#include "platform/win/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_folder.h"

namespace win {
namespace {

using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;
using Names = std::vector<std::string>;

// Takes the vector by value, so the caller's order is left untouched.
Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

constexpr Hive kCU = Hive::CurrentUser;

// Points the store at a fresh file for each case, so that cases run in one process do not
// see each other's keys.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is kept for TearDown; a variable that was unset comes back as the empty
    // string.
    const char* old = getenv("KXW_REGISTRY_FILE");
    saved_ = old ? old : "";
    setenv("KXW_REGISTRY_FILE", file().c_str(), 1);
  }
  void TearDown() override { setenv("KXW_REGISTRY_FILE", saved_.c_str(), 1); }
  // The fixture never makes the store folder; the first write creates it, which
  // FileAndFolderArePrivate checks with mode 0700.
  std::string file() const { return (folder_ / "store" / "registry.reg").string(); }
  // Whether the store holds `lines` one after the other (numbers are written and never read
  // back by the programs: their lines show them).
  bool Stored(const std::string& lines) const {
    return ReadFile(file()).find(lines) != std::string::npos;
  }

  TempFolder folder_;
  std::string saved_;
};

TEST_F(RegistryTest, TextsRoundTrip) {
  // Several texts imitate the file's own syntax (a section header, a dword value, quotes,
  // backslashes, line breaks, leading and trailing blanks), and each must come back unchanged.
  const std::string texts[] = {
      "",
      "/opt/kxw/lib/libswarmlet.so",
      "应用程序向导生成的本地应用程序",
      "quote \" and backslash \\ and \\\\ double",
      "two\nlines\r\nand a CR",
      "  spaces kept  ",
      "[looks like a section]",
      "=dword:00000001",
      "ends with backslash \\",
  };
  int i = 0;
  for (const std::string& text : texts) {
    const std::string name = "v" + std::to_string(i++);
    ASSERT_TRUE(Registry::WriteText(kCU, "Software\\Test", name, text));
    EXPECT_EQ(Registry::ReadText(kCU, "Software\\Test", name), text) << name;
  }
  // Written one after the other, all are still there.
  i = 0;
  for (const std::string& text : texts)
    EXPECT_EQ(Registry::ReadText(kCU, "Software\\Test", "v" + std::to_string(i++)), text);
}

TEST_F(RegistryTest, NumbersRoundTrip) {
  // Covers zero, both sides of the sign bit and the largest value; each is stored as eight
  // lower-case hex digits, so 0xDEADBEEF must appear as dword:deadbeef, the same text %08x gives.
  for (std::uint32_t n : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu}) {
    ASSERT_TRUE(Registry::WriteNumber(Hive::LocalMachine, "SOFTWARE\\KXWSoft", "N", n));
    char line[32];
    std::snprintf(line, sizeof line, "\"N\"=dword:%08x\n", n);
    EXPECT_TRUE(Stored(line)) << line;
  }
}

TEST_F(RegistryTest, NamesInTheStoreAreUnescapedAndQuoted) {
  ASSERT_TRUE(
      Registry::WriteText(Hive::ClassesRoot, "CLSID\\{X}\\InprocServer32", "", "/path/lib.so"));
  ASSERT_TRUE(Registry::WriteText(Hive::ClassesRoot, "CLSID\\{X}\\InprocServer32", "ThreadingModel",
                                  "Apartment"));
  ASSERT_TRUE(Registry::WriteNumber(Hive::ClassesRoot, "CLSID\\{X}\\InprocServer32", "Count", 1));
  const std::string text = ReadFile(file());
  // The empty value name is written as a bare @, named values in quotes, in the order they were
  // written.
  EXPECT_NE(text.find("[HKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32]\n"
                      "@=\"/path/lib.so\"\n"
                      "\"ThreadingModel\"=\"Apartment\"\n"
                      "\"Count\"=dword:00000001\n"),
            std::string::npos)
      << text;
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreLetterCase) {
  // Letter case is ignored beyond ASCII as well, for accented Latin and Cyrillic letters.
  ASSERT_TRUE(Registry::WriteText(kCU, "Software\\Ünïcode\\Ключ", "Name", "first"));
  EXPECT_EQ(Registry::ReadText(kCU, "SOFTWARE\\üNÏCODE\\КЛЮЧ", "NAME"), "first");
  EXPECT_TRUE(Registry::KeyExists(kCU, "software\\ÜNÏCODE"));

  // Writing under another spelling changes the same value; the first spelling stays.
  ASSERT_TRUE(Registry::WriteText(kCU, "software\\ünïcode\\ключ", "nAmE", "second"));
  EXPECT_EQ(Registry::ReadText(kCU, "Software\\Ünïcode\\Ключ", "Name"), "second");
  // The key and value keep the spelling of their first write; only the data changes.
  EXPECT_TRUE(Stored("[HKEY_CURRENT_USER\\Software\\Ünïcode\\Ключ]\n\"Name\"=\"second\"\n"));

  // Hives are apart.
  EXPECT_FALSE(Registry::ReadText(Hive::LocalMachine, "Software\\Ünïcode\\Ключ", "Name"));
}

TEST_F(RegistryTest, OuterBackslashesAreTrimmedAndEmptyNamesRefused) {
  // One leading and one trailing backslash are trimmed; an empty segment from a doubled backslash
  // and a line break in a key name are refused, and Stored("line") shows nothing reached the file.
  ASSERT_TRUE(Registry::WriteText(Hive::LocalMachine, "\\SOFTWARE\\KXWSoft\\", "", "/opt/kxw"));
  EXPECT_EQ(Registry::ReadText(Hive::LocalMachine, "SOFTWARE\\KXWSoft"), "/opt/kxw");
  EXPECT_FALSE(Registry::WriteText(Hive::LocalMachine, "SOFTWARE\\\\KXWSoft", "", "x"));
  EXPECT_FALSE(Registry::WriteText(Hive::LocalMachine, "SOFTWARE\\line\nbreak", "", "x"));
  EXPECT_FALSE(Registry::KeyExists(Hive::LocalMachine, "SOFTWARE\\line\nbreak"));
  EXPECT_FALSE(Stored("line"));
}

TEST_F(RegistryTest, DefaultAndNamedValuesAreApart) {
  ASSERT_TRUE(Registry::WriteText(kCU, "K", "", "default"));
  // A value literally named @ is a separate named value, written quoted, next to the default.
  ASSERT_TRUE(Registry::WriteText(kCU, "K", "@", "named at"));
  EXPECT_EQ(Registry::ReadText(kCU, "K"), "default");
  EXPECT_EQ(Registry::ReadText(kCU, "K", "@"), "named at");
  EXPECT_TRUE(Stored("[HKEY_CURRENT_USER\\K]\n@=\"default\"\n\"@\"=\"named at\"\n"));

  ASSERT_TRUE(Registry::DeleteValue(kCU, "K", ""));
  EXPECT_FALSE(Registry::ReadText(kCU, "K"));
  EXPECT_EQ(Registry::ReadText(kCU, "K", "@"), "named at");
  // Deleting a value that does not exist still reports success.
  EXPECT_TRUE(Registry::DeleteValue(kCU, "K", "missing"));
}

TEST_F(RegistryTest, OtherKindReadsAsNothing) {
  ASSERT_TRUE(Registry::WriteText(kCU, "K", "text", "12"));
  ASSERT_TRUE(Registry::WriteNumber(kCU, "K", "number", 12));
  // A number read as text gives nothing; texts and numbers are not converted into each other.
  EXPECT_FALSE(Registry::ReadText(kCU, "K", "number"));
  // A value changes kind when written with the other kind.
  ASSERT_TRUE(Registry::WriteNumber(kCU, "K", "text", 7));
  EXPECT_TRUE(Stored("\"text\"=dword:00000007\n"));
  EXPECT_FALSE(Registry::ReadText(kCU, "K", "text"));
}

TEST_F(RegistryTest, MissingThingsReadAsNothing) {
  EXPECT_FALSE(Registry::ReadText(kCU, "Nowhere"));
  EXPECT_FALSE(Registry::KeyExists(kCU, "Nowhere"));
  // Deleting a key that does not exist reports success, and the stat below shows neither call
  // created the file.
  EXPECT_TRUE(Registry::DeleteKey(kCU, "Nowhere"));
  // Reading created no file.
  struct stat st;
  EXPECT_NE(stat(file().c_str(), &st), 0);
}

TEST_F(RegistryTest, DeleteKeyRemovesItsSubtreeOnly) {
  // A B, A.B and AB begin like A but are other keys, so deleting a (in any case) must match whole
  // path segments and spare them; the other hive's A\B must survive too.
  const char* keys[] = {"A", "A\\B", "A\\B\\C", "A\\D", "A B", "A.B", "AB", "A B\\C"};
  for (const char* key : keys) ASSERT_TRUE(Registry::WriteText(kCU, key, "", key));
  ASSERT_TRUE(Registry::WriteText(Hive::LocalMachine, "A\\B", "", "other hive"));

  ASSERT_TRUE(Registry::DeleteKey(kCU, "a"));
  for (const char* gone : {"A", "A\\B", "A\\B\\C", "A\\D"})
    EXPECT_FALSE(Registry::KeyExists(kCU, gone)) << gone;
  for (const char* kept : {"A B", "A.B", "AB", "A B\\C"})
    EXPECT_EQ(Registry::ReadText(kCU, kept), kept);
  EXPECT_EQ(Registry::ReadText(Hive::LocalMachine, "A\\B"), "other hive");
  // An empty key would name the whole hive, and it is refused.
  EXPECT_FALSE(Registry::DeleteKey(kCU, ""));  // a hive stays
}

TEST_F(RegistryTest, DamagedFileKeepsWhatParses) {
  // A byte-order mark, CRLF endings, a value before any key, an unterminated text, bad and
  // nine-digit dwords, a hex kind, an unknown hive, an empty segment, an unclosed bracket, a short
  // hive name, zero bytes and a cut last line each test one way to fail.
  std::string damaged =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "\"orphan\"=\"before any key\"\n"
      "[HKEY_CURRENT_USER\\Good]\r\n"
      "@=\"kept\"\r\n"
      "\"unterminated\"=\"no end\n"
      "\"badnumber\"=dword:xyz\n"
      "\"toolong\"=dword:123456789\n"
      "\"hex\"=hex:01,02\n"
      "garbage line \xFF\xFE\n"
      "\"n\"=dword:0000002A\n"
      "; a comment\n"
      "[HKEY_NOWHERE\\Bad]\n"
      "\"lost\"=\"under an unknown hive\"\n"
      "[HKEY_CURRENT_USER\\Empty\\\\Name]\n"
      "\"lost\"=\"under a bad key\"\n"
      "[HKEY_CURRENT_USER\\Unclosed\n"
      "[HKCU\\Short\\Form]\n"
      "\"s\"=\"short hive\"\n";
  // The length 4 is needed because a literal with zero bytes would otherwise stop at the first
  // one.
  damaged += std::string("\0\0\0\n", 4);
  damaged += "\"trailing\"=\"cut";
  std::filesystem::create_directories(folder_ / "store");
  WriteFile(file(), damaged);

  EXPECT_EQ(Registry::ReadText(kCU, "Good"), "kept");
  EXPECT_EQ(Registry::ReadText(kCU, "Short\\Form", "s"), "short hive");
  for (const char* lost : {"Bad", "Empty", "Unclosed"})
    EXPECT_FALSE(Registry::KeyExists(kCU, lost));

  // The next change writes back a clean store with all that was readable.
  ASSERT_TRUE(Registry::WriteNumber(kCU, "Good", "m", 1));
  EXPECT_EQ(Registry::ReadText(kCU, "Good"), "kept");
  EXPECT_EQ(Registry::ReadText(kCU, "Short\\Form", "s"), "short hive");
  // Only @ and n survive from the damaged section, and m follows them; the lines between them in
  // the old file are dropped, and 2A comes back as 0000002a.
  EXPECT_TRUE(
      Stored("[HKEY_CURRENT_USER\\Good]\n@=\"kept\"\n\"n\"=dword:0000002a\n"
             "\"m\"=dword:00000001\n"));
  EXPECT_FALSE(Stored("garbage"));
}

TEST_F(RegistryTest, RandomBytesNeverCrash) {
  std::filesystem::create_directories(folder_ / "store");
  // A fixed seed and a linear congruential step give the same 200 files on every run, so a failure
  // repeats.
  unsigned seed = 12345;
  const char alphabet[] = "[]\\\"@=:dword0123456789abcdefHKEY_CURRENT_USER\n\r \t\xE4\xB8\xAD";
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
      seed = seed * 1103515245 + 12345;
      // sizeof alphabet - 1 leaves out the array's terminating zero, so only the listed bytes are
      // drawn.
      bytes += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    // Each round overwrites the store with new bytes; reads must not crash, and a write over
    // whatever parsed must still succeed and read back.
    WriteFile(file(), bytes);
    Registry::KeyExists(kCU, "KEY");
    Registry::ReadText(kCU, "KEY");
    ASSERT_TRUE(Registry::WriteText(kCU, "New", "", "v"));
    EXPECT_EQ(Registry::ReadText(kCU, "New"), "v");
  }
}

TEST_F(RegistryTest, FileAndFolderArePrivate) {
  ASSERT_TRUE(Registry::WriteText(kCU, "K", "", ""));
  struct stat st;
  ASSERT_EQ(stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((folder_ / "store").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Only the store and its lock file are left in the folder.
  Names names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "store"))
    names.push_back(entry.path().filename().string());
  // Only the store and its lock file may remain, so a write leaves no temporary file behind.
  EXPECT_EQ(Sorted(names), Sorted({"registry.reg", "registry.reg.lock"}));
}

TEST_F(RegistryTest, FileLocationFollowsTheEnvironment) {
  EXPECT_EQ(Registry::FilePath(), file());
  // With the variable unset the path falls back to XDG_CONFIG_HOME/kxw/registry.reg, and without
  // that to HOME/.config/kxw/registry.reg.
  unsetenv("KXW_REGISTRY_FILE");
  const char* config = getenv("XDG_CONFIG_HOME");
  const std::string saved_config = config ? config : "";
  setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
  EXPECT_EQ(Registry::FilePath(), (folder_ / "config" / "kxw" / "registry.reg").string());
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Registry::FilePath(), std::string(getenv("HOME")) + "/.config/kxw/registry.reg");
  // XDG_CONFIG_HOME is put back, as the empty string if it was unset; TearDown puts back
  // KXW_REGISTRY_FILE.
  setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
}

// Two processes change different keys of the same store many times at once; every
// change survives.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  constexpr int kRounds = 100;
  // Each writer uses its own key names, so a change lost to the other process shows as a missing
  // or wrong value below.
  const auto write_all = [](const char* who) {
    for (int i = 0; i < kRounds; ++i) {
      const std::string key = std::string("Writers\\") + who + "\\" + std::to_string(i);
      if (!Registry::WriteText(kCU, key, "i", std::to_string(i))) return false;
    }
    return true;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit status and leaves through _exit, so it runs none of the
  // parent's test framework teardown.
  if (child == 0) _exit(write_all("child") ? 0 : 1);
  const bool parent_ok = write_all("parent");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // parent_ok is asserted only after waitpid, so the child is reaped even when the parent's writes
  // failed.
  ASSERT_TRUE(parent_ok);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  for (const char* who : {"child", "parent"}) {
    for (int i = 0; i < kRounds; ++i) {
      const std::string key = std::string("Writers\\") + who + "\\" + std::to_string(i);
      EXPECT_EQ(Registry::ReadText(kCU, key, "i"), std::to_string(i)) << key;
    }
  }
}

TEST(ParseHiveTest, LongAndShortNames) {
  EXPECT_EQ(ParseHive("HKEY_LOCAL_MACHINE"), Hive::LocalMachine);
  EXPECT_EQ(ParseHive("hkey_current_user"), Hive::CurrentUser);
  EXPECT_EQ(ParseHive("HKCR"), Hive::ClassesRoot);
  EXPECT_EQ(ParseHive("HKLM"), Hive::LocalMachine);
  EXPECT_EQ(ParseHive("HKCU"), Hive::CurrentUser);
  // HKEY_USERS is not a known hive and an empty name matches none; long names match in any letter
  // case, as hkey_current_user shows.
  EXPECT_FALSE(ParseHive("HKEY_USERS"));
  EXPECT_FALSE(ParseHive(""));
}

}  // namespace
}  // namespace win
