// The settings dialog Form3 "系统设置": shows the settings file's section "登录配置", writes
// it on 确定 and has the main window load it again, reads the desktop's proxy on
// 使用浏览器的网络设置, and creates or removes the desktop start-up entry. The password is
// shown as asterisks and never logged.
//
// Main thread only. Not modal: the opener fills SettingsFile, DefaultFolder and DefaultSound,
// shows it and calls LoadSettingsFile.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "client/settings/desktop_proxy.h"
#include "client/settings/settings_file.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// 确定 could not write these files (one a line after it); the dialog stays open.
inline constexpr char kSettingsNotWritten[] =
    "以下文件无法写入,您的设置没有保存,请检查文件的权限和磁盘空间:";

class TForm3 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* owner = nullptr);

  std::string SettingsFile, DefaultFolder, DefaultSound;
  // The program started with the desktop, the autostart folders, the main window's load,
  // its folder picker and the desktop's proxy (each replaceable by tests). The three hooks are
  // required: wired after the dialog is made, they are checked by RequireLateHooks once the
  // program's windows are wired.
  std::string ProgramPath;
  std::string UserAutostartFolder, AllUsersAutostartFolder;
  std::function<void()> loadSettings;
  std::function<std::string(const std::string& prompt, const std::string& startFolder)>
      browseForFolder;
  std::function<harrowen::DesktopProxy()> readDesktopProxy;
  // Throws UnwiredHook naming the first of the three hooks that is not wired.
  void RequireLateHooks() const;

  // Opened from the main window: its settings file, download folder and sound; shown (not
  // modal), then filled from the file.
  void Open(const std::string& settingsFile, const std::string& downloadDir,
            const std::string& soundFile);
  void LoadSettingsFile(const std::string& file);
  // Writes the settings and the start-up entry; false when something was not written.
  [[nodiscard]] bool SaveSettingsFile(const std::string& file);
  void ReadBrowserProxy();

  void suiButton1Click();    // 确定
  void suiButton2Click();    // 取消
  void RadioButton1Click();  // 使用浏览器的网络设置
  void suiButton3Click();    // 选择文件夹
  void suiButton4Click();    // "..."

  // The values the controls hold.
  harrowen::LoginSettings Values() const;

  QRadioButton* RadioButton1 = nullptr;  // 使用浏览器的网络设置
  QRadioButton* RadioButton2 = nullptr;  // 使用自定义的网络设置
  QComboBox* suiComboBox1 = nullptr;     // 类型：
  QLineEdit* HostEdit = nullptr;         // 地址：
  QLineEdit* PortEdit = nullptr;         // 端口：
  QLineEdit* UserEdit = nullptr;         // 用户：
  QLineEdit* PasswordEdit = nullptr;     // 密码：
  QLineEdit* DomainEdit = nullptr;       // 域(可不填)：
  QButtonGroup* AfterReadGroup = nullptr;
  QLineEdit* FolderEdit = nullptr;
  QRadioButton* PopupOn = nullptr;   // 自动弹出
  QRadioButton* PopupOff = nullptr;  // 不弹出
  QLineEdit* SoundEdit = nullptr;
  QCheckBox* OwnBrowserBox = nullptr;
  QRadioButton* BossF3 = nullptr;
  QRadioButton* BossF4 = nullptr;
  QRadioButton* ShutdownF6 = nullptr;
  QRadioButton* ShutdownF7 = nullptr;
  QRadioButton* RadioButton3 = nullptr;  // 开机启动Tessaly
  QRadioButton* RadioButton4 = nullptr;  // 开机不启动Tessaly
  QCheckBox* StartAutoDownBox = nullptr;
  QCheckBox* TrayIconBox = nullptr;

 private:
  struct SaveResult {
    bool settingsWritten = false;
    std::vector<std::string> unwritten;  // the files not written, the settings file first
  };
  SaveResult Save(const std::string& file);
  void Fill(const harrowen::LoginSettings& settings);
};
