// File types in the registry store's table and on the desktop.
#include "platform/win/file_types.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/win/process_start.h"
#include "platform/win/registry.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::WriteFile;
using win::Hive;
using win::Registry;

class FileTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(program_.parent_path());
    // The script writes its arguments, one per line, to a ".part" file and then renames it, so
    // record_ appears only once it is complete.
    WriteFile(program_, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record_.string() +
                            ".part'\n"
                            "mv '" +
                            record_.string() + ".part' '" + record_.string() + "'\n");
    chmod(program_.c_str(), 0755);
    // An upper-case extension lets the tests check that lookups ignore letter case.
    type_.extension = ".KXW";
    type_.typeId = "KXW.Doc";
    // Non-ASCII names here, and the space in "Install dir", check that text reaches the table and
    // the desktop files unaltered.
    type_.typeName = "Tessaly文档";
    type_.mimeType = "application/x-kxw";
    type_.appName = "Tessaly 阅读器";
    type_.program = program_.string();
    type_.printCommands = true;
  }
  fs::path DataHome() const { return getenv("XDG_DATA_HOME"); }
  fs::path ConfigHome() const { return getenv("XDG_CONFIG_HOME"); }

  kxw::test::TempFolder folder_;
  fs::path program_ = folder_ / "Install dir" / "Reader" / "Pagrin";
  fs::path record_ = folder_ / "record";
  win::FileType type_;
};

TEST_F(FileTypesTest, TableHoldsTheTypeAndItsCommands) {
  ASSERT_TRUE(win::RegisterFileTypeInTable(type_));
  // The quotes keep the space in "Install dir" inside one command-line token; the icon entry adds
  // ",0" after the quoted path.
  const std::string quoted = "\"" + program_.string() + "\"";
  EXPECT_EQ(Registry::ReadText(Hive::ClassesRoot, ".KXW"), "KXW.Doc");
  EXPECT_EQ(Registry::ReadText(Hive::ClassesRoot, "KXW.Doc"), "Tessaly文档");
  EXPECT_EQ(Registry::ReadText(Hive::ClassesRoot, "KXW.Doc\\DefaultIcon"), quoted + ",0");
  EXPECT_EQ(Registry::ReadText(Hive::ClassesRoot, "KXW.Doc\\shell\\open\\command"),
            quoted + " \"%1\"");
  EXPECT_EQ(Registry::ReadText(Hive::ClassesRoot, "KXW.Doc\\shell\\print\\command"),
            quoted + " /p \"%1\"");
  EXPECT_EQ(Registry::ReadText(Hive::ClassesRoot, "KXW.Doc\\shell\\printto\\command"),
            quoted + " /pt \"%1\" \"%2\" \"%3\" \"%4\"");
  // Extensions match in any letter case; the file stays one argument.
  EXPECT_EQ(win::OpenCommandFor("/a b/晨报.kxw"),
            (std::vector<std::string>{program_.string(), "/a b/晨报.kxw"}));
  // ".KXG" differs from the extension by one letter and must not match.
  EXPECT_TRUE(win::OpenCommandFor("/a/b.KXG").empty());
  EXPECT_TRUE(win::OpenCommandFor("/a/noextension").empty());
}

TEST_F(FileTypesTest, DesktopRegistrationIsIdempotentAndKeepsOtherDefaults) {
  const fs::path mimeApps = ConfigHome() / "mimeapps.list";
  fs::create_directories(mimeApps.parent_path());
  // Entries in both sections check that only the application/x-kxw default line is replaced, in
  // place, and that the other lines keep their order and text.
  WriteFile(mimeApps,
            "[Default Applications]\ntext/html=firefox.desktop\n"
            "application/x-kxw=old.desktop\n[Added Associations]\nimage/png=gimp.desktop;\n");
  ASSERT_TRUE(win::RegisterFileTypeWithDesktop(type_));
  const fs::path desktop = DataHome() / "applications" / "kxw.doc.desktop";
  const fs::path mime = DataHome() / "mime" / "packages" / "kxw.doc.xml";
  const std::string entry = ReadFile(desktop);
  EXPECT_NE(entry.find("Exec=\"" + program_.string() + "\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=application/x-kxw;\n"), std::string::npos);
  EXPECT_NE(ReadFile(mime).find("<glob pattern=\"*.kxw\"/>"), std::string::npos);
  EXPECT_EQ(ReadFile(mimeApps),
            "[Default Applications]\ntext/html=firefox.desktop\n"
            "application/x-kxw=kxw.doc.desktop\n[Added Associations]\nimage/png=gimp.desktop;\n");

  const auto stamp = fs::last_write_time(desktop);
  const std::string list = ReadFile(mimeApps);
  // The pause lets a rewrite show up as a newer modification time, so an unchanged stamp shows the
  // second registration rewrote nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(win::RegisterFileTypeWithDesktop(type_));
  EXPECT_EQ(fs::last_write_time(desktop), stamp);
  EXPECT_EQ(ReadFile(mimeApps), list);
}

TEST_F(FileTypesTest, ProgramPathWithSpecialCharactersIsQuotedForTheDesktop) {
  // The double quotes, the dollar sign and the percent sign each need escaping in a desktop
  // entry's Exec key.
  type_.program = "/opt/My \"KXW\" $HOME 100%/Reader/Pagrin";
  ASSERT_TRUE(win::RegisterFileTypeWithDesktop(type_));
  const std::string entry = ReadFile(DataHome() / "applications" / "kxw.doc.desktop");
  // After C++ unescaping, the expected text holds \\" for each quote and \\$ for the dollar (a
  // backslash doubled by the desktop file's string escaping), and %% for the percent.
  EXPECT_NE(entry.find("Exec=\"/opt/My \\\\\"KXW\\\\\" \\\\$HOME 100%%/Reader/Pagrin\" %f\n"),
            std::string::npos)
      << entry;
}

TEST_F(FileTypesTest, DesktopOpensAPackInTheProgram) {
  // An empty result from FindProgram means gio is not installed, so the test is skipped.
  if (win::FindProgram("gio").empty()) GTEST_SKIP() << "gio is not installed";
  ASSERT_TRUE(win::RegisterFileType(type_));
  const fs::path pack = folder_ / "my papers" / "晨报 2011-02-13A01.KXW";
  fs::create_directories(pack.parent_path());
  WriteFile(pack, "pack");
  int exitCode = -1;
  // gio may return before the program has written record_, so the loop below polls for up to 30
  // seconds.
  ASSERT_TRUE(win::StartProcess("gio", {"open", pack.string()}, true, &exitCode));
  EXPECT_EQ(exitCode, 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(record_) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A single line holding the full path shows the file reached the program as one argument, spaces
  // and non-ASCII name included.
  EXPECT_EQ(ReadFile(record_), pack.string() + "\n");
}

}  // namespace
