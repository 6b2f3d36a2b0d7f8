/*
 * Checks that LoadReaderSettings reads section MAIN of SetRead.ini in the given folder and falls
 * back to a default for each key it does not find. It also checks that keys naming files are
 * joined to that folder, and that StoreReadingPosition writes ReadName and ReadPagePos into the
 * same section. Each test works in a fresh TempFolder, so no file from an earlier test is seen.
 */
#include "reader/document/reader_settings.h"

#include <gtest/gtest.h>

#include "common/codepage.h"
#include "common/profile.h"
#include "tests/support/test_folder.h"

namespace {

using kxw::test::TempFolder;
using kxw::test::WriteFile;

TEST(ReaderSettings, WithoutTheFileEveryKeyHasItsDefaultInTheReadersFolder) {
  TempFolder folder;
  const std::string dir = folder.path().string();
  const pagrin::ReaderSettings s = pagrin::LoadReaderSettings(dir);
  // With no SetRead.ini, each file key is its default name joined to the folder by one "/".
  EXPECT_EQ(s.file, dir + "/SetRead.ini");
  EXPECT_EQ(s.TopConfig, dir + "/TopConfig.ini");
  EXPECT_EQ(s.CutConfig, dir + "/CutConfig.ini");
  EXPECT_EQ(s.FirstConfig, dir + "/FirstConfig.ini");
  EXPECT_EQ(s.WorkPar, dir + "/SetRead.dat");
  EXPECT_EQ(s.ClkSendFile, dir + "/Clk.dat");
  EXPECT_EQ(s.SetConfig, dir + "/SetConfig.ini");
  EXPECT_EQ(s.StatuIni, dir + "/DispLine.dat");
  EXPECT_EQ(s.BInZoon, "1");
  EXPECT_EQ(s.BReadPos, "0");
  EXPECT_EQ(s.ReadName, "");
  EXPECT_EQ(s.ReadPagePos, "0");
  EXPECT_EQ(s.WaitTime, "0");
  EXPECT_EQ(s.Width, "600");
  EXPECT_EQ(s.Hieht, "300");
}

TEST(ReaderSettings, ReadsTheKeysAsSpelledAndMakesFilesRelativeToTheFolder) {
  TempFolder folder;
  const std::string dir = folder.path().string();
  // The file is GBK with CRLF line ends. Only the misspelled key "Hieht" is read, so "Height=999"
  // must not reach any field.
  WriteFile(dir + "/SetRead.ini", kxw::ToGbk("[MAIN]\r\n"
                                             "ClkSendFile=Logs\\Clk.dat\r\n"
                                             "WorkPar=C:\\SetRead.dat\r\n"
                                             "BInZoon=0\r\n"
                                             "Hieht=420\r\n"
                                             "Height=999\r\n"
                                             "Width=640\r\n"
                                             "WaitTime=5\r\n"
                                             "ReadName=晨报A01\r\n"
                                             "FirstConfig=" +
                                             std::string(300, 'f') + "\r\n"));
  // With a trailing "/" on the folder, the expected paths still hold a single slash, so the join
  // does not double it.
  const pagrin::ReaderSettings s = pagrin::LoadReaderSettings(dir + "/");
  EXPECT_EQ(s.ClkSendFile, dir + "/Logs/Clk.dat");
  // A Windows absolute path is still joined under the folder, with each backslash becoming "/":
  // "C:\SetRead.dat" gives dir + "/C:/SetRead.dat".
  EXPECT_EQ(s.WorkPar, dir + "/C:/SetRead.dat");
  EXPECT_EQ(s.BInZoon, "0");
  EXPECT_EQ(s.Hieht, "420");
  EXPECT_EQ(s.Width, "640");
  EXPECT_EQ(s.WaitTime, "5");
  EXPECT_EQ(s.ReadName, "晨报A01");
  // The 300-character value is cut to its first 259 characters before the join.
  EXPECT_EQ(s.FirstConfig, dir + "/" + std::string(259, 'f'));
}

TEST(ReaderSettings, TheReadingPositionIsWrittenIntoSectionMain) {
  TempFolder folder;
  const std::string file = (folder / "SetRead.ini").string();
  // The file does not exist yet, so the store must create it and its section.
  ASSERT_TRUE(pagrin::StoreReadingPosition(file, "A01", 4));
  EXPECT_EQ(kxw::ReadProfileString(file, "MAIN", "ReadName", "?"), "A01");
  EXPECT_EQ(kxw::ReadProfileString(file, "MAIN", "ReadPagePos", "?"), "4");

  // The file is replaced by one holding another key and an older ReadName.
  WriteFile(file, "[MAIN]\r\nBInZoon=0\r\nReadName=old\r\n");
  ASSERT_TRUE(pagrin::StoreReadingPosition(file, "B02", 0));
  const pagrin::ReaderSettings s = pagrin::LoadReaderSettings(folder.path().string());
  EXPECT_EQ(s.ReadName, "B02");
  EXPECT_EQ(s.ReadPagePos, "0");
  // BInZoon survives the store, so only the two position keys are rewritten.
  EXPECT_EQ(s.BInZoon, "0");
}

}  // namespace
