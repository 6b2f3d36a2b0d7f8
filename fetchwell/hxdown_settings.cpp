/*
 * Reads the control's settings file into HxDownSettings and writes its eight user settings back,
 * always through kxw's profile-string calls on section "MAIN" and the ExtFileN sections. Numbers
 * go through ParseInt, so a blank, padded or partly numeric value falls back to the caller's
 * default. Flags are numbers, and any nonzero value is on. IniPath turns backslashes into slashes,
 * and UnderInstall also puts a value with a leading separator under the install folder.
 * ReadDownloadRoots reads TB.INI the same way.
 */
#include "fetchwell/hxdown_settings.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/profile.h"

namespace fetchwell {

namespace {

constexpr const char* kMain = "MAIN";

// Trims blanks and tabs at both ends and skips one leading "+", which from_chars does not accept.
// It succeeds only when every remaining character belongs to the number: " 42 " gives 42 and "+7"
// gives 7, while "4x", "" and a value outside int give nullopt.
std::optional<int> ParseInt(std::string text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  int value = 0;
  const char* begin = text.data();
  if (!text.empty() && text.front() == '+') ++begin;
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An absent key reads as the empty text, which ParseInt rejects, so a missing value and a
// malformed value both give fallback.
int ReadInt(const std::string& file, const char* section, const char* key, int fallback) {
  return ParseInt(kxw::ReadProfileString(file, section, key, "")).value_or(fallback);
}

// Flags are read from "MAIN" only. "2" reads as on, while "yes" is not a number and gives the
// fallback.
bool ReadBool(const std::string& file, const char* key, bool fallback) {
  return ReadInt(file, kMain, key, fallback ? 1 : 0) != 0;
}

// With installDir "/opt/x", "\System\HxSkip.pdf" gives "/opt/x/System/HxSkip.pdf". Any other
// value, including the empty one, only has its backslashes turned.
std::string UnderInstall(const std::string& installDir, const std::string& value) {
  return !value.empty() && (value.front() == '\\' || value.front() == '/')
             ? installDir + IniPath(value)
             : IniPath(value);
}

}  // namespace

std::string IniPath(const std::string& text) {
  std::string path = text;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

UserSettings DesignUserSettings() {
  UserSettings design;
  design.qzrHxAutoDown = true;  // CheckBox4 is on at design
  return design;
}

HxDownSettings ReadSettings(const std::string& path, const std::string& installDir) {
  HxDownSettings s;
  const UserSettings design;
  s.user.upModi = ReadBool(path, "UpModi", true);
  s.user.qzrHx = ReadBool(path, "QZRHx", false);
  // DownMaxS stays text, as Edit1 holds it; SkipLimitSeconds turns it into seconds.
  s.user.downMaxS = kxw::ReadProfileString(path, kMain, "DownMaxS", "150");
  s.user.downEndCloseIe = ReadBool(path, "DownEndCloseIe", false);
  // Missing keys give the defaults of the file, which for CheckBox4 differs from the form.
  s.user.qzrHxAutoDown = ReadBool(path, "QzrHxAutoDown", false);
  s.user.startDownReader = ReadBool(path, "StartDownReader", true);
  s.user.startDownMinIE = ReadBool(path, "StartDownMinIE", false);
  s.user.no1To2AutoZZ = ReadBool(path, "No1To2AutoZZ", false);
  s.analysisUrl = kxw::ReadProfileString(path, kMain, "QZRHxSendUrl", "");
  s.sharingUrl = kxw::ReadProfileString(path, kMain, "UpModiSendUrl", "");
  // 0 or a negative value gives 1, and 40 gives kMaxParallelDownloads.
  s.parallelDownloads = std::clamp(ReadInt(path, kMain, "DownThread", 2), 1, kMaxParallelDownloads);
  // The clamp keeps the loop below inside fileTypes. Entries past the count keep their empty
  // defaults.
  s.fileTypeCount = std::clamp(ReadInt(path, kMain, "ExtFileCount", 0), 0, kMaxFileTypes);
  for (int n = 0; n < s.fileTypeCount; ++n) {
    // Sections are numbered from 0, so a count of 2 reads ExtFile0 and ExtFile1.
    const std::string section = "ExtFile" + std::to_string(n);
    FileType& type = s.fileTypes[static_cast<std::size_t>(n)];
    type.linkExtension = kxw::ReadProfileString(path, section, "UrlFileExt", "");
    type.placeholderFile =
        UnderInstall(installDir, kxw::ReadProfileString(path, section, "ExtImpFile", ""));
    type.documentType = kxw::ReadProfileString(path, section, "ReaderFileExt", "");
  }
  return s;
}

bool WriteSettings(const std::string& path, const UserSettings& u) {
  auto flag = [](bool on) { return on ? "1" : "0"; };
  bool ok = kxw::WriteProfileString(path, kMain, "UpModi", flag(u.upModi));
  // The write comes before "&& ok", so every later key is still written after a failure, and ok
  // remembers that some write failed.
  ok = kxw::WriteProfileString(path, kMain, "QZRHx", flag(u.qzrHx)) && ok;
  ok = kxw::WriteProfileString(path, kMain, "DownMaxS", u.downMaxS) && ok;
  ok = kxw::WriteProfileString(path, kMain, "DownEndCloseIe", flag(u.downEndCloseIe)) && ok;
  ok = kxw::WriteProfileString(path, kMain, "QzrHxAutoDown", flag(u.qzrHxAutoDown)) && ok;
  ok = kxw::WriteProfileString(path, kMain, "StartDownReader", flag(u.startDownReader)) && ok;
  ok = kxw::WriteProfileString(path, kMain, "StartDownMinIE", flag(u.startDownMinIE)) && ok;
  ok = kxw::WriteProfileString(path, kMain, "No1To2AutoZZ", flag(u.no1To2AutoZZ)) && ok;
  return ok;
}

int SkipLimitSeconds(const std::string& edit1Text) {
  // Text that is not a number gives 30; "1" gives 3 and "999999" gives 86400.
  return std::clamp(ParseInt(edit1Text).value_or(30), 3, 86400);
}

DownloadRoots ReadDownloadRoots(const std::string& installDir) {
  const std::string tbIni = installDir + "/TB.INI";
  DownloadRoots roots;
  roots.downloadRoot =
      UnderInstall(installDir, kxw::ReadProfileString(tbIni, kMain, "TBPath", "\\MyData"));
  // Unlike downloadRoot, the engine folder is joined to installDir whatever its first character
  // is. The default "\TBZZ" gives installDir + "/TBZZ".
  roots.engineFolder = installDir + IniPath(kxw::ReadProfileString(tbIni, kMain, "TBZZ", "\\TBZZ"));
  return roots;
}

}  // namespace fetchwell
