// The reader's command line and recent-file list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/win/registry.h"
#include "reader/app/reader_command_line.h"
#include "reader/app/recent_files.h"
#include "reader/texts/reader_texts.h"

namespace {

using pagrin::ParseReaderCommandLine;

// Each row gives the arguments and the fields expected back: only the first path is taken, "/p"
// before it asks for printing, and "-PT" takes the path and then the printer name, with the two
// arguments after the name left out of the result.
TEST(ReaderCommandLineTest, FirstPathAndThePrintForms) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    bool print;
    bool printTo;
    std::string printer;
  } cases[] = {
      {{}, "", false, false, ""},
      {{"/data/my papers/晨报.KXW"}, "/data/my papers/晨报.KXW", false, false, ""},
      {{"/p", "/a.KXW"}, "/a.KXW", true, false, ""},
      {{"-PT", "/a.KXW", "Printer 1", "drv", "port"}, "/a.KXW", false, true, "Printer 1"},
      {{"/a.KXW", "/b.KXW"}, "/a.KXW", false, false, ""},
      {{"/pdf/x.KXW"}, "/pdf/x.KXW", false, false, ""},  // a path, not a flag
      {{"exit"}, "exit", false, false, ""},
  };
  // Every field is checked for every row, so rows without a print flag also prove that print and
  // printTo stay false and the printer stays empty.
  for (const Case& c : cases) {
    const auto command = ParseReaderCommandLine(c.args);
    EXPECT_EQ(command.fileName, c.file);
    EXPECT_EQ(command.print, c.print);
    EXPECT_EQ(command.printTo, c.printTo);
    EXPECT_EQ(command.printer, c.printer);
  }
}

// Relative paths are resolved against the working folder with the ".." step removed, absolute
// paths are kept, spaces around a name stay part of it, and an empty path stays empty.
TEST(ReaderCommandLineTest, FullPathIsAbsoluteAgainstTheCurrentFolder) {
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(pagrin::FullPath("a b/../晨报.KXW"), cwd + "/晨报.KXW");
  EXPECT_EQ(pagrin::FullPath("/x/y.KXW"), "/x/y.KXW");
  EXPECT_EQ(pagrin::FullPath(" EXIT "), cwd + "/ EXIT ");
  EXPECT_EQ(pagrin::FullPath(""), "");
}

// Five adds into a list of four drop the oldest, and adding a path already listed moves it to the
// front instead of listing it twice.
TEST(RecentFileListTest, KeepsTheLastFourNewestFirstUnderTheProfileKey) {
  pagrin::RecentFileList list(pagrin::kProfileKey, 4);
  for (const char* file : {"/a", "/b", "/c", "/d", "/e"}) list.Add(file);
  EXPECT_EQ(list.Files(), (std::vector<std::string>{"/e", "/d", "/c", "/b"}));
  list.Add("/c");  // moves up, not twice
  EXPECT_EQ(list.Files(), (std::vector<std::string>{"/c", "/e", "/d", "/b"}));

  // The list is stored as File1 upward under this key, with the newest in File1, and no File5
  // value is written.
  const std::string key = "Software\\应用程序向导生成的本地应用程序\\Tessaly\\Recent File List";
  EXPECT_EQ(win::Registry::ReadText(win::Hive::CurrentUser, key, "File1"), "/c");
  EXPECT_EQ(win::Registry::ReadText(win::Hive::CurrentUser, key, "File4"), "/b");
  EXPECT_FALSE(win::Registry::ReadText(win::Hive::CurrentUser, key, "File5"));

  // A second list on the same key reads back the same four paths in the same order after Load.
  pagrin::RecentFileList again(pagrin::kProfileKey, 4);
  again.Load();
  EXPECT_EQ(again.Files(), list.Files());
}

}  // namespace
