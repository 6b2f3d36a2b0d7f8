// Notices, the portal's commands and the pop-up ad window on an offscreen screen: a notice
// handed over shows one second later at the bottom right of the screen, only the last of
// two; a click opens its address only when it is a web address; the portal's commands by
// the name of their control; the pop-up window's title bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

#include <filesystem>
#include <stdexcept>

#include "client/base/outside_open.h"
#include "client/base/web_address.h"
#include "client/frame/caption_bar.h"
#include "client/frame/picture_button.h"
#include "client/frame/tests/distinct_colours.h"
#include "client/notices/notice_queue.h"
#include "client/notices/popup_ad_window.h"
#include "client/notices/portal_commands.h"
#include "platform/adctl/adctl_interface.h"
#include "platform/win/message_box.h"
#include "tests/support/message_answerer.h"
#include "tests/support/opened_addresses.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

namespace fs = std::filesystem;
using harrowen::NoticeQueue;
using kxw::test::OpenedAddresses;

TEST(WebAddressTest, OnlyHttpAndHttpsAddressesWithAHostOpen) {
  struct Case {
    std::string address;
    bool opens;
  };
  // Here http and https addresses with a host pass, whatever the case of the scheme or the blanks
  // around them. Other schemes, bare paths, a blank in the host and an address longer than
  // kMaxWebAddressBytes are refused.
  const Case cases[] = {
      {"http://news.example/issue?id=3", true},
      {"https://news.example", true},
      {"HTTPS://News.Example:8080/a", true},
      {"  http://news.example/\r\n", true},  // blanks around do not count
      {"http://127.0.0.1:9/x", true},
      {"", false},
      {"http://", false},
      {"http:///etc/passwd", false},
      {"https:news.example", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"C:\\Windows\\notepad.exe", false},
      {"ftp://news.example/a", false},
      {"javascript:alert(1)", false},
      {"mailto:a@news.example", false},
      {"data:text/html,<b>x</b>", false},
      {"news.example/index.html", false},
      {"http://news example/", false},
      {"http://news.example/?q=" + std::string(harrowen::kMaxWebAddressBytes, 'a'), false},
  };
  OpenedAddresses desktop;
  std::size_t opened = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.substr(0, 100));
    // A fresh recorder for each case, so the count below covers this case's traces alone.
    kxw::test::TraceRecorder trace("harrowen.base");
    EXPECT_EQ(harrowen::IsWebAddress(c.address), c.opens);
    EXPECT_EQ(harrowen::OpenWebAddress(c.address), c.opens);
    // What is not opened is traced, once.
    EXPECT_EQ(trace.Starting("").size(), c.opens ? 0 : 1);
    opened += c.opens;
    // WaitFor takes the running total, since the recorder keeps every address opened during the
    // whole test.
    EXPECT_EQ(desktop.WaitFor(opened).size(), opened);
  }
}

// A browser that the desktop knows as Debian's alternatives register it (x-www-browser, or the
// user's $BROWSER; its desktop entry names "text/html" but no web address, so GLib's opener
// finds none): the address reaches it, and nobody is told that no browser opens it.
TEST(WebAddressTest, ABrowserRegisteredAsDebianDoesOpensTheAddress) {
  using kxw::test::BrowserRegistration;
  std::vector<std::string> told;
  // Every message box is answered OK and recorded, so any message meant for the user lands in
  // `told`.
  win::test::SetMessageAnswerer([&](const win::Message& m) {
    told.push_back(m.text);
    return win::MessageAnswer::kOk;
  });
  win::WindowMessages view(nullptr);
  // Messages from the outside openers go through this view, and so to the answerer above.
  harrowen::SetOutsideMessages(&view);
  for (const auto way :
       {BrowserRegistration::kXWwwBrowser, BrowserRegistration::kBrowserVariable}) {
    // The desktop knows no other browser, so only the registered way can open the address.
    kxw::test::NoDesktopBrowser nothingElse;
    OpenedAddresses desktop(way);
    const std::string address = "http://news.example/search?q=1";
    ASSERT_TRUE(harrowen::OpenWebAddress(address));
    EXPECT_EQ(desktop.WaitFor(1), std::vector<std::string>{address}) << int(way);
    kxw::test::RunUntil([] { return false; },
                        std::chrono::milliseconds(500));  // the rest of the openers
    EXPECT_TRUE(told.empty()) << int(way);
  }
  // Unhooks both again so that later tests do not report to this answerer.
  harrowen::SetOutsideMessages(nullptr);
  win::test::SetMessageAnswerer({});
}

class NoticeTest : public ::testing::Test {
 protected:
  OpenedAddresses desktop_;
  std::string downloadFolder_;
  // The folder hook reads the member when it is called, so a test may set downloadFolder_ after
  // the queue is built.
  NoticeQueue notices_{[this] { return downloadFolder_; }};
  // Declared after notices_, so it binds to a queue that is already built.
  harrowen::NoticeWindow& window_ = notices_.Window();
};

TEST_F(NoticeTest, HandedOverNoticeShowsOneSecondLaterAtTheBottomRight) {
  notices_.ShowNoticeLater("下载完成", "《人民日报》已下载完成", "http://news.example/1");
  // Not shown yet; the timer holds the notice.
  EXPECT_FALSE(window_.isVisible());
  EXPECT_TRUE(notices_.Timer15.isActive());
  EXPECT_EQ(notices_.Timer15.interval(), 1000);
  EXPECT_TRUE(notices_.Timer15.isSingleShot());

  // RunUntil spins the event loop until the timer has shown the notice.
  ASSERT_TRUE(kxw::test::RunUntil([&] { return window_.isVisible(); }));
  EXPECT_EQ(window_.Title(), "下载完成");
  EXPECT_EQ(notices_.NoticeUrl, "http://news.example/1");
  // The slide ends at the resting place, whose bottom right matches the available area's.
  ASSERT_TRUE(kxw::test::RunUntil([&] { return window_.pos() == window_.RestingPlace(); }));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(window_.geometry().bottomRight(), screen.bottomRight());

  const QImage screenshot = window_.grab().toImage();
  // At least eight distinct colours in the grab show that the painted background and the text are
  // there.
  EXPECT_GE(harrowen::test::DistinctColours(screenshot, 8), 8);

  // It slides away after its time.
  ASSERT_TRUE(kxw::test::RunUntil([&] { return !window_.isVisible(); }));
  // With no click, nothing reaches the browser.
  EXPECT_TRUE(desktop_.Opened().empty());
}

TEST_F(NoticeTest, OfTwoNoticesWithinASecondOnlyTheLastShows) {
  notices_.ShowNoticeLater("first", "one", "");
  // The second call restarts the timer and replaces the first notice.
  notices_.ShowNoticeLater("second", "two", "http://news.example/2");
  ASSERT_TRUE(kxw::test::RunUntil([&] { return window_.isVisible(); }));
  EXPECT_EQ(window_.Title(), "second");
  EXPECT_EQ(window_.Text(), "two");
  // The timer is single shot, so nothing waits behind the notice that was shown.
  EXPECT_FALSE(notices_.Timer15.isActive());  // nothing more queued
}

// The notices word their lines with a line feed and a carriage return, in this order (the
// watcher after each title, the download centre after its head and each finished issue): every
// line starts at the notice's left edge, none with a blank.
TEST_F(NoticeTest, EveryLineStartsAtTheLeftEdge) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"晨报\n\r周刊\n\r晚报\n\r", "晨报\n周刊\n晚报\n"},
      {"开始下载:             \n\r\n\r报A 2026-12-13", "开始下载:             \n\n报A 2026-12-13"},
      {"报B下载完成\n\r报A下载完成\n\r", "报B下载完成\n报A下载完成\n"},
  };
  for (const auto& c : cases) {
    // Popup is called directly, without the queue. A line feed followed by a carriage return is
    // shown as a line feed alone, and blanks inside a line are kept.
    window_.Popup(QStringLiteral("提示"), QString::fromUtf8(c.text));
    EXPECT_EQ(window_.Text().toStdString(), c.shown);
  }
}

TEST_F(NoticeTest, ClickHidesTheNoticeAndOpensOnlyAWebAddressOrAFinishedDownload) {
  kxw::test::TempFolder folder;
  // Builds the tree under test: a finished download, an executable script, a link in the folder to
  // a file outside it, a subfolder, and a file beside the folder that is reached by "..".
  const fs::path downloads = folder / "MyData";
  fs::create_directories(downloads / "sub");
  kxw::test::WriteFile(downloads / "晨报 2011.KXW", "pack");
  kxw::test::WriteFile(downloads / "run.sh", "#!/bin/sh\n");
  fs::permissions(downloads / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
  kxw::test::WriteFile(folder / "outside.KXW", "pack");
  fs::create_symlink(folder / "outside.KXW", downloads / "link.KXW");
  downloadFolder_ = downloads.string();
  std::vector<std::string> files;
  // Files go to this recorder instead of the desktop's programs, so each case can check what would
  // have opened.
  notices_.openers.openFile = [&](const std::string& file) {
    files.push_back(file);
    return true;
  };

  struct Case {
    std::string target;
    std::vector<std::string> opened;  // by the browser
    bool fileOpened;
  };
  const Case cases[] = {
      {"", {}, false},
      {"http://news.example/7", {"http://news.example/7"}, false},
      {"file:///etc/passwd", {}, false},
      {"/bin/sh", {}, false},
      {(downloads / "晨报 2011.KXW").string(), {}, true},
      {(downloads / "run.sh").string(), {}, false},    // executable
      {(downloads / "link.KXW").string(), {}, false},  // leads outside
      {(downloads / ".." / "outside.KXW").string(), {}, false},
      {(downloads / "sub").string(), {}, false},  // a folder
      {(downloads / "missing.KXW").string(), {}, false},
  };
  std::vector<std::string> opened;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    files.clear();
    // ShowNotice, not ShowNoticeLater, so the window is up at once.
    notices_.ShowNotice("t", "x", c.target);
    ASSERT_TRUE(window_.isVisible());
    // A press sent straight to the window runs mousePressEvent: the notice closes, then the click
    // hook runs.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(20, 20),
                      window_.mapToGlobal(QPointF(20, 20)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&window_, &click);
    EXPECT_FALSE(window_.isVisible());
    opened.insert(opened.end(), c.opened.begin(), c.opened.end());
    // The browser's list grows only in the web address case, and it accumulates across the cases.
    EXPECT_EQ(desktop_.WaitFor(opened.size()), opened);
    EXPECT_EQ(files,
              c.fileOpened ? std::vector<std::string>{c.target} : std::vector<std::string>{});
  }
}

TEST(PortalCommandsTest, EachControlRaisesItsCommand) {
  OpenedAddresses desktop;
  std::vector<std::string> done;
  // Each hook records a word, so the calls made by one command, and their order, can be compared.
  harrowen::PortalHooks hooks;
  hooks.showSettings = [&] { done.push_back("settings"); };
  hooks.showAccountLogin = [&](bool press) { done.push_back(press ? "login+press" : "login"); };
  hooks.showDownloadCentre = [&](bool tasks) { done.push_back(tasks ? "tasks" : "library"); };
  hooks.loadLibraryTree = [&] { done.push_back("tree"); };
  hooks.searchUrl = [] { return std::string("https://news.example/find"); };
  hooks.helpUrl = [] { return std::string("file:///usr/share/help"); };  // not a web address
  hooks.homeUrl = [] { return std::string("http://news.example/"); };
  harrowen::PortalCommands commands(std::move(hooks));

  struct Case {
    const char* sender;
    std::vector<std::string> done;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"suiImageButton2", {"settings"}, {}},
      {"suiButton5", {"settings"}, {}},
      {"N12", {"settings"}, {}},
      {"suiImageButton3", {"login"}, {}},
      {"suiImageButton5", {"login+press"}, {}},
      {"N14", {"login+press"}, {}},
      {"suiImageButton4", {"tree", "library"}, {}},
      {"suiImageButton4", {"library"}, {}},  // the tree is loaded once
      {"suiImageButton1", {"tasks"}, {}},
      {"suiImageButton8", {}, {"https://news.example/find"}},
      {"N13", {}, {}},
      {"N81", {}, {"http://news.example/"}},
  };
  std::vector<std::string> opened;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender);
    done.clear();
    // Every name in the table has a command, so Run returns true each time. suiImageButton4 loads
    // the tree only on its first run.
    EXPECT_TRUE(commands.Run(c.sender));
    EXPECT_EQ(done, c.done);
    opened.insert(opened.end(), c.opened.begin(), c.opened.end());
    EXPECT_EQ(desktop.WaitFor(opened.size()), opened);
  }
  EXPECT_TRUE(commands.LibraryTreeLoaded());
  EXPECT_FALSE(commands.Run("suiImageButton9"));
}

// Commands built without one of their hooks would do nothing when pressed: the build stops
// and names the hook instead.
TEST(PortalCommandsTest, AnUnwiredHookIsNamedWhereTheCommandsAreBuilt) {
  const auto wired = [] {
    harrowen::PortalHooks hooks;
    hooks.showSettings = [] {};
    hooks.showAccountLogin = [](bool) {};
    hooks.showDownloadCentre = [](bool) {};
    hooks.loadLibraryTree = [] {};
    hooks.searchUrl = hooks.helpUrl = hooks.homeUrl = [] { return std::string(); };
    return hooks;
  };
  // Each case clears one hook from an otherwise wired set. SetHooks must then throw a logic_error
  // whose message contains that hook's name.
  const std::pair<const char*, void (*)(harrowen::PortalHooks&)> cases[] = {
      {"showSettings", [](harrowen::PortalHooks& h) { h.showSettings = nullptr; }},
      {"showAccountLogin", [](harrowen::PortalHooks& h) { h.showAccountLogin = nullptr; }},
      {"showDownloadCentre", [](harrowen::PortalHooks& h) { h.showDownloadCentre = nullptr; }},
      {"loadLibraryTree", [](harrowen::PortalHooks& h) { h.loadLibraryTree = nullptr; }},
      {"searchUrl", [](harrowen::PortalHooks& h) { h.searchUrl = nullptr; }},
      {"helpUrl", [](harrowen::PortalHooks& h) { h.helpUrl = nullptr; }},
      {"homeUrl", [](harrowen::PortalHooks& h) { h.homeUrl = nullptr; }},
  };
  for (const auto& [name, unwire] : cases) {
    SCOPED_TRACE(name);
    harrowen::PortalHooks hooks = wired();
    unwire(hooks);
    harrowen::PortalCommands commands;
    try {
      commands.SetHooks(std::move(hooks));
      // Reached only when SetHooks did not throw.
      ADD_FAILURE() << "built without " << name;
    } catch (const std::logic_error& error) {
      EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
  }
  EXPECT_NO_THROW(harrowen::PortalCommands{wired()});
}

class PopupAdWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The advertising library is registered first, so the form's constructor can create the
    // control.
    ASSERT_EQ(com::RegisterLibrary(ADCTL_LIBRARY), com::S_OK);
    form_ = std::make_unique<TForm5>();
  }
  // Press, move and release go straight to the caption's Image1, in its own coordinates, as a drag
  // on the title bar would.
  void Drag(QPoint from, QPoint to) {
    QWidget* image = form_->Panel2->Image1;
    QMouseEvent press(QEvent::MouseButtonPress, from, image->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, image->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, image->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(image, &press);
    QApplication::sendEvent(image, &move);
    QApplication::sendEvent(image, &release);
  }
  std::unique_ptr<TForm5> form_;
};

TEST_F(PopupAdWindowTest, HostsTheControlAndShowsOnTopCentred) {
  // The control exists because the library was registered in SetUp.
  ASSERT_NE(form_->Control(), nullptr);
  EXPECT_TRUE(form_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(form_->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(form_->windowTitle(), "欢迎使用Tessaly");
  EXPECT_EQ(form_->Panel2->height(), 22);
  form_->ShowPopup();
  EXPECT_TRUE(form_->isVisible());
  // Once the 10 ms timer has run, the caption's text and icon are raised, and the grab shows at
  // least four colours.
  ASSERT_TRUE(kxw::test::RunUntil([&] { return !form_->Timer1.isActive(); }));
  const QImage screenshot = form_->grab().toImage();
  EXPECT_GE(harrowen::test::DistinctColours(screenshot, 4), 4);
}

TEST_F(PopupAdWindowTest, TitleBarDragsMaximisesAndCloses) {
  form_->ShowPopup();
  const QPoint start = form_->pos();
  Drag({100, 10}, {130, 25});
  // The window moves by the pointer's offset: (130,25) - (100,10) = (30,15).
  EXPECT_EQ(form_->pos(), start + QPoint(30, 15));

  harrowen::CaptionBar& bar = *form_->Panel2;
  auto look = [](const harrowen::PictureButton* button) {
    return button->Pictures().looks[0].toImage();
  };
  bar.SpeedButton2->click();
  ASSERT_TRUE(form_->isMaximized());
  // While the window is maximised, the maximise button shows SpeedButton4's picture; once
  // restored, it shows SpeedButton5's.
  EXPECT_EQ(look(bar.SpeedButton2), look(bar.SpeedButton4));
  const QPoint maximised = form_->pos();
  Drag({100, 10}, {300, 200});  // a maximised window does not move
  EXPECT_EQ(form_->pos(), maximised);
  // Calling the slot directly restores the window, as a second click on the button would.
  form_->SpeedButton2Click();
  EXPECT_FALSE(form_->isMaximized());
  EXPECT_EQ(look(bar.SpeedButton2), look(bar.SpeedButton5));

  bar.SpeedButton3->click();  // the control is told to quit and the window hides
  EXPECT_FALSE(form_->isVisible());
}

}  // namespace
