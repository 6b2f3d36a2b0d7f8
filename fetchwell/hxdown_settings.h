// The control's settings file HxDown.INI (install folder, section "MAIN" and ExtFile0..9)
// and the download folders' file TB.INI. Texts are UTF-8; the files are GBK on disk.
#pragma once

#include <array>
#include <string>

namespace fetchwell {

inline constexpr int kMaxFileTypes = 10;
inline constexpr int kMaxParallelDownloads = 16;

// One configured file type.
struct FileType {
  std::string linkExtension;    // UrlFileExt, with its dot ("." + letters)
  std::string placeholderFile;  // ExtImpFile, a leading "\" taken under the install folder
  std::string documentType;     // ReaderFileExt: "PDF", "JPG", "MUPDF", "GIF", "BMP"
};

// The eight user settings, as held by the form's check boxes and edit; the values are the
// file's defaults.
struct UserSettings {
  bool upModi = true;            // CheckBox2: share the links when downloading starts
  bool qzrHx = false;            // CheckBox1: no link found: analyse without asking
  std::string downMaxS = "150";  // Edit1: seconds after which a file is skipped
  bool downEndCloseIe = false;   // CheckBox3: "Cls" marker and OnDownEndCloseIE at the end
  bool qzrHxAutoDown = false;    // CheckBox4: start downloading as soon as links are listed
  bool startDownReader = true;   // CheckBox5: open the pack once the first files are there
  bool startDownMinIE = false;   // CheckBox6: "Min" marker and OnStartDownMin then
  bool no1To2AutoZZ = false;     // few links listed: analyse instead of asking
  bool operator==(const UserSettings&) const = default;
};

// The user settings as the form is designed (CheckBox2 and CheckBox4 on, Edit1 "150").
UserSettings DesignUserSettings();

struct HxDownSettings {
  UserSettings user;
  std::string analysisUrl;    // QZRHxSendUrl
  std::string sharingUrl;     // UpModiSendUrl
  int parallelDownloads = 2;  // DownThread, clamped to 1..kMaxParallelDownloads
  int fileTypeCount = 0;      // ExtFileCount, clamped to 0..kMaxFileTypes
  std::array<FileType, kMaxFileTypes> fileTypes;
};

// Reads HxDown.INI. A missing file, key or a value that is no number gives the default.
HxDownSettings ReadSettings(const std::string& settingsPath, const std::string& installDir);

// Writes back the eight user settings into "MAIN"; touches no other key. False on failure.
bool WriteSettings(const std::string& settingsPath, const UserSettings& user);

// The skip limit in seconds that Edit1's text gives: 30 when it is not a number, clamped
// to 3..86,400 so that neither a negative nor a huge value disables the watchdog or skips
// everything at its first report.
int SkipLimitSeconds(const std::string& edit1Text);

// TB.INI's "MAIN" values: the download root (TBPath, default "\MyData", a leading "\" under
// the install folder) and the engine folder (install folder + TBZZ, default "\TBZZ").
struct DownloadRoots {
  std::string downloadRoot;
  std::string engineFolder;
};
DownloadRoots ReadDownloadRoots(const std::string& installDir);

// A path from an ini file in the program's form: "\" becomes "/".
std::string IniPath(const std::string& text);

}  // namespace fetchwell
