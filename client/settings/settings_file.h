// The user's settings: section "登录配置" of System/SysData.dat in the install folder. Flags
// are stored as 1 or 0 and read as on when not 0; integers as decimal text. The file holds
// the proxy password, so it is kept readable by its user alone (0600).
#pragma once

#include <string>

namespace harrowen {

inline constexpr char kSettingsSection[] = "登录配置";

struct LoginSettings {
  bool useBrowserProxy = false;  // 是否使用IE
  int proxyType = 0;             // 代理类型, 0 to 5 (see proxy_settings.h)
  std::string proxyHost;         // IP地址
  std::string proxyUser;         // 用户名
  std::string proxyDomain;       // 域 (kept, used nowhere)
  std::string proxyPort = "80";  // 端口
  std::string proxyPassword;     // 密码
  int afterReadAction = 2;       // 阅读后的动作
  std::string downloadFolder;    // 本地文件夹
  bool popupReader = true;       // 弹出阅读器
  std::string soundFile;         // 声音设置
  bool ownBrowser = false;       // 自带的浏览器
  bool bossKeyF3 = true;         // 老板键: Ctrl+F3 (on) or Ctrl+F4
  bool shutdownKeyF6 = true;     // 关机热键: Ctrl+F6 (on) or Ctrl+F7
  bool startWithDesktop = true;  // 开机启动 (read by the dialog only)
  bool startAutoDown = false;    // StartAutoDown
  bool port80 = false;           // ProtHttp (written by the download centre)
  bool showTrayIcon = true;      // 在任务栏显示图标
};

// The settings as the main window loads them: a missing key keeps its default above,
// 是否使用IE reads as off and the sound as `soundFile`. A missing file gives the defaults.
LoginSettings ReadMainWindowSettings(const std::string& file, const std::string& soundFile);

// The settings as the dialog shows them: 是否使用IE on when missing, the folder and the sound
// the opener's when missing.
LoginSettings ReadDialogSettings(const std::string& file, const std::string& defaultFolder,
                                 const std::string& defaultSound);

// Writes the dialog's keys in the dialog's order (not ProtHttp, which the download centre
// writes), the file made readable by its user alone first. Values with a line break are
// refused whole. False when not written.
[[nodiscard]] bool WriteDialogSettings(const std::string& file, const LoginSettings& settings);

// Makes the file (created empty when missing) readable and writable by its user alone.
[[nodiscard]] bool RestrictToUser(const std::string& file);

}  // namespace harrowen
