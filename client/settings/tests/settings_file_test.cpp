/*
 * Tests the settings file against files written by hand in GBK. It covers each reader's fallbacks,
 * the proxies the main window derives for types 0 to 5 and an unknown type, the folder's trailing
 * separator, and the writer's 0600 mode and line-break refusal.
 */
#include "client/settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "client/settings/proxy_settings.h"
#include "client/settings/settings_loader.h"
#include "common/codepage.h"
#include "common/profile.h"
#include "tests/support/test_folder.h"

namespace {

using Kind = http::Proxy::Kind;

// The file's permission bits, e.g. 0600, or -1 when stat fails.
int Mode(const std::string& file) {
  struct stat info {};
  return stat(file.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

TEST(SettingsFileTest, MissingKeysTakeTheDefaultsOfTheirReader) {
  kxw::test::TempFolder folder;
  const std::string file = (folder / "SysData.dat").string();
  // Only 代理类型 is present, so every other key takes its reader's fallback.
  kxw::test::WriteFile(file, kxw::ToGbk("[登录配置]\r\n代理类型=2\r\n"));
  const harrowen::MainWindowSettings main =
      harrowen::LoadMainWindowSettings(file, "/opt/t", "/opt/t/default/Tssound.wav");
  EXPECT_FALSE(main.values.useBrowserProxy);
  EXPECT_EQ(main.controlProxy.browserFlag, "0");
  EXPECT_EQ(main.values.proxyPort, "80");
  EXPECT_EQ(main.values.afterReadAction, 2);
  EXPECT_EQ(main.downloadDir, "/opt/t/MyData");
  EXPECT_EQ(main.values.soundFile, "/opt/t/default/Tssound.wav");
  EXPECT_TRUE(main.values.popupReader);
  EXPECT_TRUE(main.values.showTrayIcon);
  EXPECT_EQ(main.currDownText, "down=http2");
  // The dialog's reader differs: 是否使用IE is on, and the folder is the one the opener gave.
  const harrowen::LoginSettings dialog = harrowen::ReadDialogSettings(file, "/dl", "/s.wav");
  EXPECT_TRUE(dialog.useBrowserProxy);
  EXPECT_EQ(dialog.downloadFolder, "/dl");
  EXPECT_TRUE(dialog.startWithDesktop);
}

// Types 1, 3 and 5 pass the user and password to the HTTP clients; 2 and 4 do not. A port that is
// not a number gives 0, and type 9 gives no proxy. The control proxy keeps the stored type and
// host in every case.
TEST(SettingsFileTest, ProxiesOfTheHttpClientsAndOfTheDownloadControl) {
  struct Case {
    int type;
    std::string user, port;
    Kind kind;
    bool withUser;
    int clientPort;
  } cases[] = {
      {0, "u", "1080", Kind::kNone, false, 0},
      {1, "u", "1080", Kind::kSocks4, true, 1080},
      {2, "", "1080", Kind::kSocks5, false, 1080},
      {3, "u", "1080", Kind::kSocks5Hostname, true, 1080},
      {4, "", "3128", Kind::kHttp, false, 3128},
      {5, "u", "3128", Kind::kHttp, true, 3128},
      {5, "u", "x80", Kind::kHttp, true, 0},
      {9, "u", "80", Kind::kNone, false, 0},
  };
  kxw::test::TempFolder folder;
  const std::string file = (folder / "SysData.dat").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Emptied for each case, so each load sees only what this case wrote.
    kxw::test::WriteFile(file, "");
    harrowen::LoginSettings s;
    s.proxyType = c.type;
    s.proxyHost = "proxy.lan";
    s.proxyPort = c.port;
    s.proxyUser = c.user;
    s.proxyPassword = "pw";
    s.useBrowserProxy = true;
    ASSERT_TRUE(harrowen::WriteDialogSettings(file, s));
    const harrowen::MainWindowSettings loaded = harrowen::LoadMainWindowSettings(file, "/t", "");
    EXPECT_EQ(loaded.httpProxy.kind, c.kind);
    if (c.kind != Kind::kNone) {
      EXPECT_EQ(loaded.httpProxy.host, "proxy.lan");
      EXPECT_EQ(loaded.httpProxy.port, c.clientPort);
      EXPECT_EQ(loaded.httpProxy.user, c.withUser ? "u" : "");
      EXPECT_EQ(loaded.httpProxy.password, c.withUser ? "pw" : "");
    }
    EXPECT_EQ(loaded.controlProxy.type, c.type);
    EXPECT_EQ(loaded.controlProxy.host, "proxy.lan");
    EXPECT_EQ(loaded.controlProxy.port, harrowen::ProxyPortNumber(c.port));
    EXPECT_EQ(loaded.controlProxy.browserFlag, "100");
  }
}

TEST(SettingsFileTest, FolderLosesItsTrailingSeparator) {
  kxw::test::TempFolder folder;
  const std::string file = (folder / "SysData.dat").string();
  // The folder ends in a backslash. ProtHttp=1 chooses the port-80 route, whose CurrDown text is
  // empty.
  kxw::test::WriteFile(file,
                       kxw::ToGbk("[登录配置]\r\n本地文件夹=/home/u/报纸\\\r\nProtHttp=1\r\n"));
  const harrowen::MainWindowSettings loaded = harrowen::LoadMainWindowSettings(file, "/t", "");
  EXPECT_EQ(loaded.downloadDir, "/home/u/报纸");
  EXPECT_EQ(loaded.currDownText, "");
}

TEST(SettingsFileTest, TheFileWithThePasswordIsTheUsersAlone) {
  kxw::test::TempFolder folder;
  const std::string file = (folder / "SysData.dat").string();
  kxw::test::WriteFile(file, kxw::ToGbk("[登录配置]\r\nProtHttp=1\r\n"));
  // Opened up to 0644 first, so the write has to narrow it.
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  harrowen::LoginSettings s;
  s.proxyPassword = "秘密 pw";
  ASSERT_TRUE(harrowen::WriteDialogSettings(file, s));
  EXPECT_EQ(Mode(file), 0600);
  EXPECT_EQ(kxw::ReadProfileString(file, "登录配置", "密码", ""), "秘密 pw");
  EXPECT_EQ(kxw::ReadProfileString(file, "登录配置", "ProtHttp", ""), "1");  // left alone

  const std::string fresh = (folder / "new.dat").string();
  ASSERT_TRUE(harrowen::WriteDialogSettings(fresh, s));
  EXPECT_EQ(Mode(fresh), 0600);

  s.proxyHost = "a\r\n[登录配置]";  // a line break would forge keys: nothing is written
  EXPECT_FALSE(harrowen::WriteDialogSettings(file, s));
  // The empty host of the first write is still there: the refused write changed nothing.
  EXPECT_EQ(kxw::ReadProfileString(file, "登录配置", "IP地址", "none"), "");
}

}  // namespace
