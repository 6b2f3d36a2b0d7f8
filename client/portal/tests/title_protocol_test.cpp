// The title protocol against the stand-in's protocol page, offscreen: the program of the
// install folder started once, one second later, with the whole title as its one argument;
// nothing for the same page from another host; the choice of program kept to the install
// folder.
#include "client/portal/title_protocol.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <filesystem>

#include "client/base/outside_open.h"
#include "client/portal/form2.h"
#include "platform/web/web_view.h"
#include "platform/win/message_box.h"
#include "service/http_server.h"
#include "service/service_routes.h"
#include "service/title_routes.h"
#include "tests/support/message_answerer.h"
#include "tests/support/qt_application.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"
#include "tests/support/turkish_locale.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

constexpr auto Pump = [](const std::function<bool()>& done) { return kxw::test::RunUntil(done); };

class TitleProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kxw::test::Application();
    kxw::service::RegisterServiceRoutes(service_, folder_ / "www");
    kxw::service::RegisterServiceRoutes(otherHost_, folder_ / "www");
    install_ = (folder_ / "install").string();
    fs::create_directories(install_);
    log_ = (folder_ / "started.txt").string();
    // Stands in for the download program: writes its argument count and first argument.
    WriteProgram(install_ + "/" + kDownProgramName);
  }
  void WriteProgram(const std::string& path) {
    kxw::test::WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >> '" + log_ + "'\n");
    fs::permissions(path, fs::perms::owner_all);
  }
  std::string Started() { return fs::exists(log_) ? kxw::test::ReadFile(log_) : ""; }
  // What the program wrote before a marker title that `protocol` starts it with now: a start
  // made before the marker's has written its lines by the time the marker's are there.
  std::string StartedBeforeMarker(TitleProtocol& protocol) {
    const std::string marker = "1\nkxwhttp://marker\n";
    protocol.TitleChange("kxwhttp://marker", "http://h/");
    protocol.Timer13Timer();
    std::string started;
    EXPECT_TRUE(Pump([&] {
      started = Started();
      return started.size() >= marker.size() &&
             started.compare(started.size() - marker.size(), marker.size(), marker) == 0;
    }));
    return started.substr(0, started.size() - std::min(started.size(), marker.size()));
  }
  // Loads `url` into `view` and waits until its title is the protocol page's.
  void LoadProtocolPage(web::WebView& view, const std::string& url) {
    view.Navigate(url);
    ASSERT_TRUE(Pump([&] {
      return view.url().toString().toStdString() == url &&
             view.title().toStdString() == kxw::service::kProtocolTitle;
    }));
  }

  kxw::test::TempFolder folder_;
  kxw::test::HttpServer service_, otherHost_;
  std::string install_, log_;
};

TEST_F(TitleProtocolTest, ServicePageStartsTheProgramOnceWithTheTitle) {
  QWidget panel;
  web::WebView view(&panel);
  panel.show();
  TitleProtocol protocol;
  protocol.program = [] { return std::string(kDownProgramName); };
  protocol.installDir = install_;
  protocol.isServicePage = [this](const std::string& url) {
    return SameOrigin(url, {service_.Url("/portal/tab0.htm")});
  };
  protocol.Follow(&view, &panel);

  LoadProtocolPage(view, otherHost_.Url(kxw::service::kProtocolPagePath));
  EXPECT_FALSE(protocol.Timer13.isActive());
  EXPECT_TRUE(protocol.PendingTitle.empty());

  LoadProtocolPage(view, service_.Url(kxw::service::kProtocolPagePath));
  EXPECT_EQ(protocol.PendingTitle, kxw::service::kProtocolTitle);
  ASSERT_TRUE(Pump([&] { return !Started().empty(); }));
  ASSERT_TRUE(Pump([&] { return !protocol.Timer13.isActive(); }));
  EXPECT_EQ(Started(), std::string("1\n") + kxw::service::kProtocolTitle + "\n");
  protocol.Timer13Timer();  // nothing pending any more
  EXPECT_EQ(Started(), std::string("1\n") + kxw::service::kProtocolTitle + "\n");
}

// The marks are found in any letter case of ASCII, whatever the user's locale: under the
// Turkish one the C library leaves the "I" of "KXWOPENID" a capital.
TEST_F(TitleProtocolTest, MarksInCapitalsAreFoundUnderATurkishLocale) {
  const kxw::test::TurkishLocale turkish;
  if (!turkish.Active()) GTEST_SKIP() << "no Turkish locale";
  TitleProtocol protocol;
  protocol.program = [] { return std::string(kDownProgramName); };
  protocol.installDir = install_;
  protocol.isServicePage = [](const std::string&) { return true; };
  std::string expected;
  for (const char* title : {"KXWOPENID=7", "KXWHTTP://H/I.KXG", "kxwOpenId=8"}) {
    protocol.TitleChange(title, "http://h/");
    protocol.Timer13Timer();
    expected += std::string("1\n") + title + "\n";
  }
  EXPECT_EQ(StartedBeforeMarker(protocol), expected);
}

TEST_F(TitleProtocolTest, TitlesWithinTheSecondAndHiddenPanels) {
  QWidget panel;
  TitleProtocol protocol;
  protocol.program = [] { return std::string(kDownProgramName); };
  protocol.installDir = install_;
  protocol.isServicePage = [](const std::string&) { return true; };
  const struct {
    std::vector<std::string> titles;
    std::string started;
  } cases[] = {
      {{"kxwhttp://a", "页面"}, ""},  // withdrawn by a later title without a mark
      {{"kxwhttp://a", "x KxwOpenId=7"}, "1\nx KxwOpenId=7\n"},
      {{"普通标题"}, ""},
  };
  for (const auto& c : cases) {
    fs::remove(log_);
    for (const std::string& title : c.titles) protocol.TitleChange(title, "http://h/");
    protocol.Timer13Timer();
    EXPECT_EQ(StartedBeforeMarker(protocol), c.started) << c.titles.front();
  }

  // A page that gets its title while the page panel is hidden starts nothing.
  web::WebView view(&panel);
  protocol.Follow(&view, &panel);
  fs::remove(log_);
  LoadProtocolPage(view, service_.Url(kxw::service::kProtocolPagePath));
  EXPECT_TRUE(protocol.PendingTitle.empty());
  protocol.Timer13Timer();
  EXPECT_EQ(StartedBeforeMarker(protocol), "");
}

// The program that the title asks for is missing: the user is told which, once, and the trace
// says so.
TEST_F(TitleProtocolTest, MissingProgramIsToldToTheUser) {
  fs::remove(fs::path(install_) / kDownProgramName);
  std::vector<std::string> messages;
  win::test::SetMessageAnswerer([&](const win::Message& m) {
    messages.push_back(m.text);
    return win::MessageAnswer::kOk;
  });
  win::WindowMessages view(nullptr);
  SetOutsideMessages(&view);
  kxw::test::TraceRecorder trace("harrowen.base");
  TitleProtocol protocol;
  protocol.program = [] { return std::string(kDownProgramName); };
  protocol.installDir = install_;
  protocol.isServicePage = [](const std::string&) { return true; };
  protocol.TitleChange("kxwhttp://get?a", "http://h/");
  protocol.Timer13Timer();
  SetOutsideMessages(nullptr);
  win::test::SetMessageAnswerer({});
  EXPECT_EQ(messages, std::vector<std::string>{"找不到程序 BKXWDown.exe，请重新安装Tessaly。"});
  EXPECT_TRUE(trace.Has({"the outside program", kDownProgramName, "is missing"}));
}

TEST(TitleProtocolProgram, OnlyFilesDirectlyInTheInstallFolder) {
  kxw::test::TempFolder folder;
  const std::string install = (folder / "install").string();
  fs::create_directories(install + "/sub");
  kxw::test::WriteFile(install + "/Reg.exe", "x");
  kxw::test::WriteFile(folder / "outside.exe", "x");
  fs::create_symlink(folder / "outside.exe", install + "/link.exe");
  const struct {
    std::string chosen, program;
  } cases[] = {
      {"Reg.exe", install + "/Reg.exe"},
      {"C:\\Program Files\\Tessaly\\Reg.exe", install + "/Reg.exe"},
      {"../outside.exe", ""},
      {(folder / "outside.exe").string(), ""},
      {"link.exe", ""},
      {"sub", ""},
      {"..", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramInFolder(install, c.chosen), c.program) << c.chosen;
  EXPECT_TRUE(SameOrigin("http://Host:81/a?b", {"http://host:81/x"}));
  EXPECT_FALSE(SameOrigin("http://host:82/a", {"http://host:81/x"}));
  EXPECT_FALSE(SameOrigin("https://host/a", {"http://host/x"}));
  EXPECT_FALSE(SameOrigin("about:blank", {""}));
}

TEST_F(TitleProtocolTest, Form2StartsTheAccountProgramAndReplacesItsBrowser) {
  WriteProgram(install_ + "/Reg.exe");
  std::string field71 = "..\\..\\bin\\Reg.exe";
  TForm2 form(
      install_, [&] { return field71; },
      [this](const std::string& url) { return SameOrigin(url, {service_.Url("/")}); });
  form.OpenNewWindow(service_.Url(kxw::service::kProtocolPagePath));
  web::WebView* first = form.Browser();
  EXPECT_EQ(form.windowTitle().toStdString(), kForm2BrowserCaption);
  form.OpenNewWindow(service_.Url(kxw::service::kProtocolPagePath));
  EXPECT_NE(form.Browser(), first);
  ASSERT_TRUE(Pump([&] { return !Started().empty(); }));
  EXPECT_EQ(Started(), std::string("1\n") + kxw::service::kProtocolTitle + "\n");

  fs::remove(log_);
  field71.clear();  // a reply without field 71: nothing
  LoadProtocolPage(*form.CreateBrowser(), service_.Url(kxw::service::kProtocolPagePath));
  form.Title.Timer13Timer();
  form.close();
  EXPECT_EQ(form.Browser(), nullptr);
  EXPECT_EQ(Started(), "");
}

}  // namespace
}  // namespace harrowen
