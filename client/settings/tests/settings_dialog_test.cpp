/*
 * Drives the settings dialog through its buttons against a settings file and autostart folders in
 * a temporary folder. It covers the defaults on a missing file, what 确定 writes and loads, what 取消
 * leaves alone, how unwritable files are told, and how the desktop's proxy fills the fields.
 */
#include "client/settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <filesystem>

#include "client/frame/tests/texts_cut.h"
#include "client/settings/autostart_entry.h"
#include "common/codepage.h"
#include "common/profile.h"
#include "platform/win/message_box.h"
#include "tests/support/message_answerer.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

namespace fs = std::filesystem;

class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_.SettingsFile = (folder_ / "SysData.dat").string();
    dialog_.DefaultFolder = "/opt/t/MyData";
    dialog_.DefaultSound = "/opt/t/default/Tssound.wav";
    // The program path holds a blank, which the autostart entry's Exec line has to quote.
    dialog_.ProgramPath = "/opt/Tessaly 看报/Harrowen";
    dialog_.UserAutostartFolder = (folder_ / "user").string();
    dialog_.AllUsersAutostartFolder = (folder_ / "all").string();
    // Counts the loads, so each test can see whether 确定 or 取消 had the main window load the
    // settings again.
    dialog_.loadSettings = [this] { ++loads_; };
  }
  kxw::test::TempFolder folder_;
  TForm3 dialog_;
  int loads_ = 0;
};

TEST_F(SettingsDialogTest, OpensWithItsDefaultsAndWritesWhatItShows) {
  dialog_.show();
  // No file exists yet, so every field shows ReadDialogSettings' fallbacks: browser proxy on, the
  // opener's folder, port 80 and start with the desktop.
  dialog_.LoadSettingsFile(dialog_.SettingsFile);  // no file yet
  EXPECT_EQ(dialog_.windowTitle(), "系统设置");
  EXPECT_TRUE(dialog_.RadioButton1->isChecked());
  EXPECT_EQ(dialog_.FolderEdit->text(), "/opt/t/MyData");
  EXPECT_EQ(dialog_.PortEdit->text(), "80");
  EXPECT_TRUE(dialog_.RadioButton3->isChecked());
  EXPECT_EQ(dialog_.PasswordEdit->echoMode(), QLineEdit::Password);

  // Its design size at least, and no text cut short.
  EXPECT_GE(dialog_.width(), 605);
  EXPECT_GE(dialog_.height(), 282);
  EXPECT_EQ(harrowen::test::TextsCutShort(dialog_), QStringList());

  dialog_.RadioButton2->setChecked(true);
  dialog_.suiComboBox1->setCurrentIndex(3);
  dialog_.HostEdit->setText("127.0.0.1");
  dialog_.PortEdit->setText("1080");
  dialog_.UserEdit->setText("用户");
  dialog_.PasswordEdit->setText("pw");
  // 确定 writes, hides the dialog and loads once. ProtHttp is not among the dialog's keys, so it
  // reads as the "none" fallback.
  dialog_.suiButton1Click();  // 确定
  EXPECT_EQ(loads_, 1);
  EXPECT_FALSE(dialog_.isVisible());
  const auto value = [this](const char* key) {
    return kxw::ReadProfileString(dialog_.SettingsFile, "登录配置", key, "none");
  };
  EXPECT_EQ(value("是否使用IE"), "0");
  EXPECT_EQ(value("代理类型"), "3");
  EXPECT_EQ(value("用户名"), "用户");
  EXPECT_EQ(value("密码"), "pw");
  EXPECT_EQ(value("阅读后的动作"), "2");
  EXPECT_EQ(value("开机启动"), "1");
  EXPECT_EQ(value("ProtHttp"), "none");
  const std::string entry = kxw::test::ReadFile(folder_ / "user" / harrowen::kAutostartFileName);
  EXPECT_NE(entry.find("Exec=\"/opt/Tessaly 看报/Harrowen\"\n"), std::string::npos);

  // 开机不启动Tessaly removes the entry of both folders.
  fs::create_directories(folder_ / "all");
  // An entry in the all-users folder too, to show that 开机不启动Tessaly removes both entries, not just
  // the user's.
  kxw::test::WriteFile(folder_ / "all" / harrowen::kAutostartFileName, "[Desktop Entry]\n");
  // The reload shows what the first 确定 wrote: the custom proxy and its host.
  dialog_.LoadSettingsFile(dialog_.SettingsFile);
  EXPECT_TRUE(dialog_.RadioButton2->isChecked());
  EXPECT_EQ(dialog_.HostEdit->text(), "127.0.0.1");
  dialog_.RadioButton4->setChecked(true);
  dialog_.suiButton1Click();
  EXPECT_FALSE(fs::exists(folder_ / "user" / harrowen::kAutostartFileName));
  EXPECT_FALSE(fs::exists(folder_ / "all" / harrowen::kAutostartFileName));

  // 取消 writes nothing.
  dialog_.LoadSettingsFile(dialog_.SettingsFile);
  dialog_.HostEdit->setText("changed");
  dialog_.suiButton2Click();
  EXPECT_EQ(value("IP地址"), "127.0.0.1");
  // Still 2 from the two presses of 确定: 取消 neither writes nor loads.
  EXPECT_EQ(loads_, 2);
}

// 确定 with a settings file that cannot be written (a file stands where its folder should
// be): the user is told, the dialog stays open with the choice, and the settings in force
// are not loaded again. An autostart entry that cannot be written is told the same way,
// while the settings that were written take effect.
TEST_F(SettingsDialogTest, WhatCannotBeWrittenIsToldAndTheDialogKeepsTheChoice) {
  // A plain file where a folder is needed makes both the settings file and any autostart entry
  // under it unwritable.
  kxw::test::WriteFile(folder_ / "plain", "a file, not a folder");
  const std::string unwritable = (folder_ / "plain" / "SysData.dat").string();
  const std::string entry =
      (folder_ / "plain" / "autostart" / harrowen::kAutostartFileName).string();
  // In the first case the settings fail, so nothing loads. In the second only the entry fails; the
  // settings were written, so they load once.
  const struct {
    std::string settingsFile, autostartFolder, unwritten;
    int loads;
  } cases[] = {
      {unwritable, (folder_ / "user").string(), unwritable, 0},
      {dialog_.SettingsFile, (folder_ / "plain" / "autostart").string(), entry, 1},
  };
  std::vector<std::string> messages;
  // Every message box is answered OK and its text kept, so the test sees exactly what the user
  // would be told.
  win::test::SetMessageAnswerer([&](const win::Message& m) {
    messages.push_back(m.text);
    return win::MessageAnswer::kOk;
  });
  for (const auto& c : cases) {
    dialog_.SettingsFile = c.settingsFile;
    dialog_.UserAutostartFolder = c.autostartFolder;
    loads_ = 0;
    messages.clear();
    // Records the harrowen.settings category for this case, to check that the trace names the
    // unwritten path.
    kxw::test::TraceRecorder trace("harrowen.settings");
    dialog_.show();
    dialog_.LoadSettingsFile(dialog_.SettingsFile);
    dialog_.HostEdit->setText("127.0.0.1");
    dialog_.suiButton1Click();  // 确定
    EXPECT_EQ(messages,
              std::vector<std::string>{std::string(kSettingsNotWritten) + "\n" + c.unwritten});
    EXPECT_TRUE(dialog_.isVisible());
    EXPECT_EQ(dialog_.HostEdit->text(), "127.0.0.1");
    EXPECT_EQ(loads_, c.loads);
    EXPECT_TRUE(trace.Has({"were not written to", QString::fromStdString(c.unwritten)}));
  }
  // Clears the answerer so that it does not outlast this test.
  win::test::SetMessageAnswerer({});
}

TEST_F(SettingsDialogTest, BrowserSettingsFillTheProxyFields) {
  dialog_.LoadSettingsFile(dialog_.SettingsFile);
  dialog_.UserEdit->setText("u");
  dialog_.PasswordEdit->setText("p");
  // The stub stands for the desktop. Its http= entry wins over ftp=, and the user and password
  // typed before are cleared.
  dialog_.readDesktopProxy = [] {
    return harrowen::DesktopProxy{harrowen::DesktopProxy::State::kOn, "ftp=a:21;http=b:8080"};
  };
  dialog_.RadioButton1Click();
  EXPECT_EQ(dialog_.suiComboBox1->currentText(), "Http 代理，匿名访问");
  EXPECT_EQ(dialog_.HostEdit->text(), "b");
  EXPECT_EQ(dialog_.PortEdit->text(), "8080");
  EXPECT_EQ(dialog_.UserEdit->text(), "");
  EXPECT_EQ(dialog_.PasswordEdit->text(), "");
  // Off selects 不使用代理 and empties the host.
  dialog_.readDesktopProxy = [] {
    return harrowen::DesktopProxy{harrowen::DesktopProxy::State::kOff, ""};
  };
  dialog_.RadioButton1Click();
  EXPECT_EQ(dialog_.suiComboBox1->currentText(), "不使用代理");
  EXPECT_EQ(dialog_.HostEdit->text(), "");
}

}  // namespace
