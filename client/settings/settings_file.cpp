/*
 * Reads and writes the section kSettingsSection of a profile file through kxw's profile calls. One
 * shared reader gives both the main window's and the dialog's view; they differ only in the
 * fallbacks of 是否使用IE, the folder and the sound. The writer checks every value, narrows the file
 * to 0600, then writes key by key.
 */
#include "client/settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "common/profile.h"

namespace harrowen {
namespace {

// Binds the file path by reference, so the string must outlive the Reader; Read keeps both within
// one call.
struct Reader {
  const std::string& file;
  std::string Text(const char* key, const std::string& fallback) const {
    return kxw::ReadProfileString(file, kSettingsSection, key, fallback);
  }
  int Number(const char* key, int fallback) const {
    return kxw::ReadProfileInt(file, kSettingsSection, key, fallback);
  }
  // The fallback goes in as 1 or 0, and any non-zero stored number reads as on, so 开机启动=2 is on.
  bool Flag(const char* key, bool fallback) const { return Number(key, fallback ? 1 : 0) != 0; }
};

LoginSettings Read(const std::string& file, bool browserProxyDefault, const std::string& folder,
                   const std::string& sound) {
  const Reader in{file};
  LoginSettings s;
  s.useBrowserProxy = in.Flag("是否使用IE", browserProxyDefault);
  s.proxyType = in.Number("代理类型", 0);
  s.proxyHost = in.Text("IP地址", "");
  s.proxyUser = in.Text("用户名", "");
  s.proxyDomain = in.Text("域", "");
  s.proxyPort = in.Text("端口", "80");
  s.proxyPassword = in.Text("密码", "");
  s.afterReadAction = in.Number("阅读后的动作", 2);
  s.downloadFolder = in.Text("本地文件夹", folder);
  s.popupReader = in.Flag("弹出阅读器", true);
  s.soundFile = in.Text("声音设置", sound);
  s.ownBrowser = in.Flag("自带的浏览器", false);
  s.bossKeyF3 = in.Flag("老板键", true);
  s.shutdownKeyF6 = in.Flag("关机热键", true);
  s.startWithDesktop = in.Flag("开机启动", true);
  s.startAutoDown = in.Flag("StartAutoDown", false);
  s.port80 = in.Flag("ProtHttp", false);
  s.showTrayIcon = in.Flag("在任务栏显示图标", true);
  return s;
}

std::string FlagText(bool on) { return on ? "1" : "0"; }

// A CR or LF would end the line in the profile file and let a value start new keys or a section of
// its own.
bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

LoginSettings ReadMainWindowSettings(const std::string& file, const std::string& soundFile) {
  return Read(file, false, "", soundFile);
}

LoginSettings ReadDialogSettings(const std::string& file, const std::string& defaultFolder,
                                 const std::string& defaultSound) {
  return Read(file, true, defaultFolder, defaultSound);
}

bool RestrictToUser(const std::string& file) {
  // The mode argument only applies when O_CREAT makes the file. O_NOFOLLOW makes the open fail on
  // a symbolic link, and without O_TRUNC the existing content stays.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // fchmod is what narrows a file that already existed, e.g. from 0644 to 0600.
  const bool ok = fchmod(fd, 0600) == 0;
  close(fd);
  return ok;
}

bool WriteDialogSettings(const std::string& file, const LoginSettings& s) {
  const std::vector<std::pair<const char*, std::string>> values = {
      {"是否使用IE", FlagText(s.useBrowserProxy)},
      {"代理类型", std::to_string(s.proxyType)},
      {"IP地址", s.proxyHost},
      {"用户名", s.proxyUser},
      {"域", s.proxyDomain},
      {"端口", s.proxyPort},
      {"密码", s.proxyPassword},
      {"阅读后的动作", std::to_string(s.afterReadAction)},
      {"本地文件夹", s.downloadFolder},
      {"老板键", FlagText(s.bossKeyF3)},
      {"关机热键", FlagText(s.shutdownKeyF6)},
      {"开机启动", FlagText(s.startWithDesktop)},
      {"弹出阅读器", FlagText(s.popupReader)},
      {"在任务栏显示图标", FlagText(s.showTrayIcon)},
      {"自带的浏览器", FlagText(s.ownBrowser)},
      {"声音设置", s.soundFile},
      {"StartAutoDown", FlagText(s.startAutoDown)},
  };
  // Every value is checked before anything is touched, so a refused value leaves the file as it
  // was.
  for (const auto& [key, value] : values)
    if (HasLineBreak(value)) return false;
  if (!RestrictToUser(file)) return false;
  // Writes in the list's order and stops at the first failure, leaving the earlier keys written
  // and the later ones not.
  for (const auto& [key, value] : values)
    if (!kxw::WriteProfileString(file, kSettingsSection, key, value)) return false;
  return true;
}

}  // namespace harrowen
