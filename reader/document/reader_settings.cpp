/*
 * Reads SetRead.ini, section MAIN, through the profile helpers and writes the reading position
 * back. LoadReaderSettings reads every field with its default and turns the file keys into paths
 * under the reader's folder. StoreReadingPosition writes the issue name and then the spread index;
 * StoreReadingPagePos writes only the index.
 */
#include "reader/document/reader_settings.h"

#include <algorithm>

#include "common/codepage.h"
#include "common/profile.h"

namespace pagrin {
namespace {

constexpr char kSection[] = "MAIN";
// A value fills at most a buffer of 260 characters with its terminating zero.
constexpr std::size_t kMaxValueBytes = 259;

// Appends "/" only when it is missing, so "a" and "a/" both give "a/".
std::string FolderWithSlash(const std::string& folder) {
  if (!folder.empty() && folder.back() == '/') return folder;
  return folder + "/";
}

std::string ReadValue(const std::string& file, const char* key, const char* fallback) {
  const std::string value = kxw::ReadProfileString(file, kSection, key, fallback);
  const std::string gbk = kxw::ToGbk(value);
  // The limit is counted in GBK bytes: a value of at most 259 is returned unchanged. A longer one
  // is cut in GBK and converted back.
  if (gbk.size() <= kMaxValueBytes) return value;
  return kxw::FromGbk(kxw::CutGbk(gbk, kMaxValueBytes));
}

std::string ReadFileValue(const std::string& file, const std::string& folder, const char* key,
                          const char* fallback) {
  std::string value = ReadValue(file, key, fallback);
  // Backslashes become "/" before the value is appended to the folder: "sub\Clk.dat" gives folder
  // + "sub/Clk.dat".
  std::replace(value.begin(), value.end(), '\\', '/');
  return folder + value;
}

}  // namespace

std::string SettingsFilePath(const std::string& readerFolder) {
  return FolderWithSlash(readerFolder) + "SetRead.ini";
}

ReaderSettings LoadReaderSettings(const std::string& readerFolder) {
  const std::string folder = FolderWithSlash(readerFolder);
  ReaderSettings s;
  s.file = folder + "SetRead.ini";
  s.TopConfig = ReadFileValue(s.file, folder, "TopConfig", "TopConfig.ini");
  s.CutConfig = ReadFileValue(s.file, folder, "CutConfig", "CutConfig.ini");
  s.FirstConfig = ReadFileValue(s.file, folder, "FirstConfig", "FirstConfig.ini");
  s.WorkPar = ReadFileValue(s.file, folder, "WorkPar", "SetRead.dat");
  s.ClkSendFile = ReadFileValue(s.file, folder, "ClkSendFile", "Clk.dat");
  s.SetConfig = ReadFileValue(s.file, folder, "SetConfig", "SetConfig.ini");
  s.StatuIni = ReadFileValue(s.file, folder, "StatuIni", "DispLine.dat");
  s.BInZoon = ReadValue(s.file, "BInZoon", "1");
  s.BReadPos = ReadValue(s.file, "BReadPos", "0");
  s.ReadName = ReadValue(s.file, "ReadName", "");
  s.ReadPagePos = ReadValue(s.file, "ReadPagePos", "0");
  s.WaitTime = ReadValue(s.file, "WaitTime", "0");
  s.Width = ReadValue(s.file, "Width", "600");
  s.Hieht = ReadValue(s.file, "Hieht", "300");
  return s;
}

bool StoreReadingPosition(const std::string& settingsFile, const std::string& issueId,
                          int spreadIndex) {
  // ReadName is written first and its result kept, so ReadPagePos is still written when ReadName
  // fails; the call returns true only when both writes succeed.
  const bool name = kxw::WriteProfileString(settingsFile, kSection, "ReadName", issueId);
  return StoreReadingPagePos(settingsFile, spreadIndex) && name;
}

bool StoreReadingPagePos(const std::string& settingsFile, int spreadIndex) {
  return kxw::WriteProfileString(settingsFile, kSection, "ReadPagePos",
                                 std::to_string(spreadIndex));
}

}  // namespace pagrin
