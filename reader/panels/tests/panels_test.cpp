// The help panel, the first-run tips, the settings panel and the desktop opener. The Qt
// application comes from wait_panel_test.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

#include "platform/adctl/adctl_interface.h"
#include "platform/com/com.h"
#include "platform/win/message_box.h"
#include "reader/panels/about_help.h"
#include "reader/panels/desktop_open.h"
#include "reader/panels/set_read.h"
#include "reader/panels/tests/qt_test_support.h"
#include "reader/panels/tip_dialogs.h"
#include "tests/support/message_answerer.h"
#include "tests/support/opened_addresses.h"
#include "tests/support/qt_application.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

using kxw::test::TempFolder;
using kxw::test::WriteFile;
using test::Flush;

using PanelsTest = test::RecordingTest;

// The cancel and accept buttons belong to the control, which fires events 14 and 15 into the
// panel.
TEST_F(PanelsTest, TheSettingsPanelPostsBothOutcomesToItsWindow) {
  // The control library must be registered before CSetRead can create its control.
  ASSERT_EQ(com::RegisterLibrary(ADCTL_LIBRARY), com::S_OK);
  TempFolder folder;
  const std::string setRead = (folder / "SetRead.ini").string();
  // The reading-settings file handed to the control in SetReadInitSys below.
  WriteFile(setRead, "[MAIN]\r\nBInZoon=1\r\n");
  test::SysCommandRecorder strip;
  QPointer<CSetRead> panel = new CSetRead(&strip);
  panel->SetNotifyWindow(&strip);
  panel->show();
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("阅读设置"));
  ASSERT_NE(panel->Control(), nullptr);
  panel->Control()->SetReadInitSys(adctl::kSettingsIdentifier, (folder / "SetConfig.ini").string(),
                                   "晨报##360##1.000000##0##0", setRead);

  // Cancelling posts the command but shows no message, which the empty messages_ below checks.
  panel->findChild<QPushButton*>(QStringLiteral("cancel"))->click();  // event 14
  Flush();
  EXPECT_EQ(strip.codes, std::vector<int>{kSysSettingsClosed});
  EXPECT_EQ(strip.parameters, std::vector<int>{kSettingsPanelParameter});
  EXPECT_EQ(panel->FirstText(), "200");
  EXPECT_TRUE(messages_.empty());

  // Unticking the option changes what the control reports: the first text becomes "0" instead of
  // "200".
  panel->findChild<QCheckBox*>(QStringLiteral("option"))->click();    // animation off
  panel->findChild<QPushButton*>(QStringLiteral("accept"))->click();  // event 15
  Flush();
  EXPECT_EQ(messages_,
            std::vector<std::string>{"提示：本次修改设置，需要在下次启动阅读器时才能生效！"});
  EXPECT_EQ(messageTitles_, std::vector<std::string>{"Tessaly"});
  // One command is posted per outcome, so there are two in all.
  EXPECT_EQ(strip.codes.size(), 2u);
  EXPECT_EQ(panel->FirstText(), "0");
  EXPECT_EQ(panel->SecondText(), "晨报##360##1.000000##0##0");
  // The panel is deleted directly, because WA_DeleteOnClose acts only on close().
  delete panel.data();
}

TEST_F(PanelsTest, ATipIsDoneForGoodOnceItsBoxWasTicked) {
  // Only the number of clicks drives the loop. Ticking once sets the flag, and unticking
  // afterwards leaves it set.
  struct Case {
    std::vector<bool> clicks;  // the box's state after each click
    bool notAgain;
  } cases[] = {{{}, false}, {{true}, true}, {{true, false}, true}};
  for (const Case& c : cases) {
    CDispMinPass tip(nullptr);
    EXPECT_EQ(tip.windowTitle(), QStringLiteral("告诉您一个小秘密！"));
    for (std::size_t i = 0; i < c.clicks.size(); ++i) tip.NotAgainBox()->click();
    EXPECT_EQ(tip.NotAgain(), c.notAgain) << c.clicks.size();
  }
  CDispMaxPass zoom(nullptr);
  EXPECT_EQ(zoom.windowTitle(), QStringLiteral("告诉您一个大秘密！"));
  EXPECT_EQ(zoom.NotAgainBox()->text(), QStringLiteral("下次不再显示本秘密 ！"));
}

TEST_F(PanelsTest, TheHelpPanelOpensTheHelpPageAndGoesWhenClosed) {
  QPointer<CAboutHelp> panel = CAboutHelp::Open(nullptr);
  EXPECT_TRUE(panel->isVisible());
  // The recording opener gets the help page, so no browser starts.
  panel->findChild<QPushButton*>(QStringLiteral("button1001"))->click();
  EXPECT_EQ(opened_, std::vector<std::string>{kServiceHelpPage});
  // The second button closes the panel; Flush runs the deferred deletion, which clears the guarded
  // pointer.
  panel->findChild<QPushButton*>(QStringLiteral("button1002"))->click();
  Flush();
  EXPECT_TRUE(panel.isNull());
}

TEST_F(PanelsTest, OnlyWebAddressesAreOpenedAsAddresses) {
  struct Case {
    const char* address;
    bool web;
  } cases[] = {
      {"http://www.example.com/notice?id=3", true},
      {"  https://example.com  ", true},
      {"HTTP://EXAMPLE.COM/", true},
      {"ftp://example.com/file", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"xterm -e sh", false},
      {"http://", false},
      {"http:///path", false},
      {"", false},
  };
  // The recording opener writes down only what OnlyWebAddresses accepted, so rejected addresses,
  // paths and commands never reach the desktop.
  for (const Case& c : cases) {
    opened_.clear();
    EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
    EXPECT_EQ(OpenWebAddress(c.address), c.web) << c.address;
    EXPECT_EQ(opened_.size(), c.web ? 1u : 0u) << c.address;
  }
  // A missing file and an empty path are refused before the opener is asked.
  EXPECT_FALSE(OpenLocalFile("/no/such/file.bmp"));
  EXPECT_FALSE(OpenLocalFile(""));
  EXPECT_TRUE(opened_.empty());
}

// The desktop itself: a browser that the desktop knows only as Debian's alternatives register
// it (x-www-browser; its desktop entry names no web address) receives the address; on a desktop
// without any browser, the user is told.
TEST(DesktopOpenTest, AnAddressReachesTheBrowserTheDesktopKnowsOrTheUserIsTold) {
  // This plain TEST has no RecordingTest fixture, so the real desktop opener is used.
  kxw::test::Application();
  std::vector<std::string> told;
  win::test::SetMessageAnswerer([&](const win::Message& m) {
    told.push_back(m.text);
    return win::MessageAnswer::kOk;
  });
  const std::string address = "http://127.0.0.1:9/User/Help.asp";
  {
    // Hides every other browser, so the address can only reach the browser registered through
    // x-www-browser.
    kxw::test::NoDesktopBrowser nothingElse;
    kxw::test::OpenedAddresses browser(kxw::test::BrowserRegistration::kXWwwBrowser);
    EXPECT_TRUE(OpenWebAddress(address));
    // WaitFor(1) waits for the first address that the registered browser records.
    EXPECT_EQ(browser.WaitFor(1), std::vector<std::string>{address});
  }
  {
    // Without any browser the user is told later, so RunUntil keeps events running until a message
    // arrives.
    kxw::test::NoDesktopBrowser none;
    OpenWebAddress(address);
    EXPECT_TRUE(kxw::test::RunUntil([&] { return !told.empty(); }));
  }
  win::test::SetMessageAnswerer({});
  // The message is the prefix followed by the address. The answerer is reset before the
  // comparison.
  EXPECT_EQ(told, std::vector<std::string>{kNoBrowserForAddress + address});
}

TEST_F(PanelsTest, CommandsNeedAWindowToGoTo) {
  EXPECT_FALSE(PostSysCommand(nullptr, kSysClipDone, kClipPanelParameter));
  // A plain User event is not a private command, so its code reads as 0.
  QEvent other(QEvent::User);
  EXPECT_EQ(SysCommandCode(&other), 0);
}

}  // namespace
}  // namespace pagrin
