// The first run against the stand-in: the location request, the dialog answered by the test,
// the service state stored and every placeholder host rewritten.
#include "client/location/first_run_location.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include "client/base/service_addresses.h"
#include "client/base/service_state.h"
#include "client/location/location_dialog.h"
#include "client/location/server_lines.h"
#include "common/codepage.h"
#include "common/profile.h"
#include "install/client_databases.h"
#include "platform/db/database.h"
#include "platform/http/http_client.h"
#include "platform/win/tests/modal_dialogs.h"
#include "service/portal_routes.h"
#include "service/service_routes.h"
#include "tests/support/message_answerer.h"
#include "tests/support/qt_application.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::WriteFile;

// The location request as the program makes it, without a proxy.
std::string Get(const std::string& url) { return http::Client().Get(url).body; }

// The user takes the location dialog's preselection with 确定 once it shows.
void TakeThePreselection() {
  // The callback is given the next modal dialog that opens, which is the one FetchLocation shows.
  win::test::WithNextModalDialog([](QDialog& dialog) {
    auto* location = qobject_cast<TForm4*>(&dialog);
    ASSERT_NE(location, nullptr);
    // Pressing 确定 with the preselected city, which is not empty, accepts the dialog.
    location->suiButton1Click();
    if (location->isVisible()) location->reject();  // refused: the test fails above
  });
}

// The hooks of a login without an animation to pause.
LocationHooks QuietHooks() {
  LocationHooks hooks;
  hooks.get = Get;
  hooks.pauseAnimation = [] {};
  hooks.resumeAnimation = [] {};
  return hooks;
}

class FirstRunLocation : public ::testing::Test {
 protected:
  // The settings point the page host at the local server and the login host at login.local:81, so
  // the selected line is known whatever province and line are chosen. PicData.mdb is created so
  // the portal tables have rows to rewrite.
  void SetUp() override {
    kxw::test::Application();
    kxw::service::RegisterServiceRoutes(server_, tree_ / "www");
    root_ = tree_.path().string();
    fs::create_directories(tree_ / "System");
    const std::string settings = root_ + kServiceSettingsFile;
    EXPECT_TRUE(kxw::WriteProfileString(settings, kServiceSection, "LinePageHost", PageHost()));
    EXPECT_TRUE(
        kxw::WriteProfileString(settings, kServiceSection, "LineLoginHost", "login.local:81"));
    ASSERT_EQ(install::CreatePicDataDb(root_ + "/PicData.mdb"), "");
    // Every message box is recorded and answered with OK, so no box can block the test.
    win::test::SetMessageAnswerer([this](const win::Message& message) {
      messages_.push_back(message.text);
      return win::MessageAnswer::kOk;
    });
  }
  // Clearing the answerer keeps this fixture's capture away from later tests.
  void TearDown() override { win::test::SetMessageAnswerer({}); }

  std::string PageHost() const { return "127.0.0.1:" + std::to_string(server_.port()); }

  kxw::test::TempFolder tree_;
  kxw::service::HttpServer server_;
  std::string root_;
  std::vector<std::string> messages_;
};

TEST_F(FirstRunLocation, AskedStoredAndEveryPlaceholderRewritten) {
  // The rewrite of InitStart.MainUrl and the state need data.mdb.
  ASSERT_EQ(install::CreateDataDb(root_ + "/data.mdb"), "");
  // Files of the list as a tree may hold them: GBK, UTF-8, CRLF; two are missing.
  const std::string gbkIni =
      kxw::ToGbk("[MAIN]\r\n页面=http://QZVPAGEHOST/ads/first.htm\r\n说明=首页广告\r\n");
  // TBGGConfig.ini holds two placeholders side by side, both of which must be replaced, and
  // TopConfig.ini holds none, so it is left unwritten.
  const std::map<std::string, std::string> files = {
      {"/TBGGConfig.ini", "[MAIN]\r\nUrl=http://QZVPAGEHOST/tb.htm?a=QZVPAGEHOSTQZVPAGEHOST\r\n"},
      {"/default/downfile.dat", "http://QZVPAGEHOST/down\n"},
      {"/Reader/FirstConfig.ini", gbkIni},
      {"/Reader/TopConfig.ini", "[MAIN]\r\nDisp=0\r\n"},
      {"/ReaderHtm/HtmRead_Link.ini", "链接=http://QZVPAGEHOST/页\n"},
      {"/HxDown.INI", "[MAIN]\r\nServer=QZVPAGEHOST\r\n"},
  };
  for (const auto& [name, bytes] : files) {
    fs::create_directories(fs::path(root_ + name).parent_path());
    WriteFile(root_ + name, bytes);
  }
  // The Reader folder exists but two of its listed files do not, which exercises kMissing.
  fs::create_directories(tree_ / "Reader");  // CutConfig.ini and SetConfig.ini are missing

  // The user sees the preselection, first presses 确定 with no city, then picks one.
  bool asked = false;
  LocationHooks hooks = QuietHooks();
  int paused = 0, resumed = 0;
  hooks.pauseAnimation = [&] { ++paused; };
  hooks.resumeAnimation = [&] { ++resumed; };
  // A zero timer fires inside the dialog's own event loop, so the active modal widget is the
  // location dialog.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TForm4*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    asked = true;
    EXPECT_EQ(dialog->windowTitle().toStdString(), "系统设置");
    EXPECT_EQ(dialog->suiComboBox1->currentText().toStdString(), "中国");
    EXPECT_EQ(dialog->suiComboBox2->currentText().toStdString(), "广东");
    EXPECT_EQ(dialog->suiComboBox3->currentText().toStdString(), "广州");
    EXPECT_EQ(dialog->suiComboBox4->currentText().toStdString(), "电信");
    // An empty city must leave the dialog open with exactly one warning.
    dialog->suiComboBox3->setEditText("");
    dialog->suiButton1Click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(messages_, std::vector<std::string>{"所在城市 的值不能为空"});
    // A city typed by hand that is not in the list is accepted.
    dialog->suiComboBox3->setEditText("深圳");
    dialog->suiButton1Click();
  });
  const ServerLine line = FetchLocation(root_, server_.Url(kxw::service::kLocationPath), hooks);
  ASSERT_TRUE(asked);
  // The animation is paused once around the dialog and resumed once after it.
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(resumed, 1);
  ASSERT_TRUE(line.ok);
  // Both hosts come from the settings written in SetUp, not from the generated names.
  EXPECT_EQ(line.pageHost, PageHost());
  EXPECT_EQ(line.loginHost, "login.local:81");

  const std::optional<ServiceState> state = ReadServiceStateFile(root_ + "/data.mdb");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->at("Add1"), "中国");
  EXPECT_EQ(state->at("Add2"), "广东");
  EXPECT_EQ(state->at("Add3"), "深圳");
  EXPECT_EQ(state->at("Add6"), "电信");
  EXPECT_EQ(state->at("MainUrl"), "http://login.local:81");

  // A plain byte replacement gives the expected text here because none of these files has a
  // placeholder that begins on a GBK trail byte.
  for (const auto& [name, bytes] : files) {
    std::string expected = bytes;
    for (std::size_t at; (at = expected.find(kPlaceholderPageHost)) != std::string::npos;)
      expected.replace(at, std::string(kPlaceholderPageHost).size(), PageHost());
    EXPECT_EQ(ReadFile(root_ + name), expected) << name;
  }
  // Missing files stay missing after the run.
  EXPECT_FALSE(fs::exists(tree_ / "Reader" / "CutConfig.ini"));
  EXPECT_FALSE(fs::exists(tree_ / "default" / "longurl.dat"));

  // Each of the four portal columns must have rows, and each row must now name the page host.
  db::Connection picData;
  ASSERT_TRUE(picData.Open(root_ + "/PicData.mdb"));
  for (const char* sql :
       {"SELECT UrlLink AS v FROM ButBmp", "SELECT PanelGGUrl AS v FROM Main",
        "SELECT PophGGUrl AS v FROM Main", "SELECT UrlLink AS v FROM TopOpenUrl"}) {
    db::Query query;
    ASSERT_TRUE(query.Open(picData, sql));
    ASSERT_GT(query.RecordCount(), 0u);
    for (; !query.Eof(); query.Next()) {
      EXPECT_EQ(query.FieldText("v").find(kPlaceholderPageHost), std::string::npos) << sql;
      EXPECT_NE(query.FieldText("v").find(PageHost()), std::string::npos) << sql;
    }
  }
}

// With the preselection accepted unchanged, the state holds 广东, 广州 and 电信.
TEST_F(FirstRunLocation, TheDialogShowsThePreselection) {
  ASSERT_EQ(install::CreateDataDb(root_ + "/data.mdb"), "");
  LocationHooks hooks = QuietHooks();
  TakeThePreselection();
  const ServerLine line = FetchLocation(root_, server_.Url(kxw::service::kLocationPath), hooks);
  EXPECT_TRUE(line.ok);
  const std::optional<ServiceState> state = ReadServiceStateFile(root_ + "/data.mdb");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->at("Add2") + state->at("Add3") + state->at("Add6"), "广东广州电信");
}

// What the install step ships holds no placeholder host after the first run: every text of
// every table of both databases, and every file of the tree.
TEST_F(FirstRunLocation, InstalledTreeNamesNoPlaceholderHostAfterTheFirstRun) {
  // The environment variable is cleared before the install step prepares the tree.
  unsetenv("KXW_SERVICE_URL");
  ASSERT_EQ(install::PrepareClient(root_), "");
  LocationHooks hooks = QuietHooks();
  TakeThePreselection();
  ASSERT_TRUE(FetchLocation(root_, server_.Url(kxw::service::kLocationPath), hooks).ok);
  // Both placeholders are searched for, the login one as well as the page one.
  const auto holdsPlaceholder = [](const std::string& text) {
    return text.find(kPlaceholderPageHost) != std::string::npos ||
           text.find(kPlaceholderLoginHost) != std::string::npos;
  };
  // Every table listed in sqlite_master, every column reported by table_info and every row of both
  // databases is checked.
  for (const char* file : {"/data.mdb", "/PicData.mdb"}) {
    db::Connection connection;
    ASSERT_TRUE(connection.Open(root_ + file));
    db::Query tables;
    ASSERT_TRUE(tables.Open(connection, "SELECT name FROM sqlite_master WHERE type='table'"));
    for (; !tables.Eof(); tables.Next()) {
      const std::string table = tables.FieldText("name");
      db::Query columns, rows;
      ASSERT_TRUE(columns.Open(connection, "PRAGMA table_info(\"" + table + "\")"));
      ASSERT_TRUE(rows.Open(connection, "SELECT * FROM \"" + table + "\""));
      for (; !rows.Eof(); rows.Next())
        for (columns.First(); !columns.Eof(); columns.Next())
          EXPECT_FALSE(holdsPlaceholder(rows.FieldText(columns.FieldText("name"))))
              << file << " " << table << "." << columns.FieldText("name");
    }
  }
  // Every regular file of the tree except the databases is checked.
  for (const auto& entry : fs::recursive_directory_iterator(tree_.path())) {
    const std::string name = entry.path().string();
    if (!entry.is_regular_file() || name.ends_with(".mdb")) continue;
    EXPECT_FALSE(holdsPlaceholder(ReadFile(entry.path()))) << name;
  }
}

TEST_F(FirstRunLocation, NoDatabaseNoDialogButTheOtherLine) {
  // No data.mdb: nothing asked or stored, the start values select line 其它 (index 400), and
  // an unanswered location request changes nothing of that.
  server_.SetBehaviour(kxw::service::kLocationPath, kxw::service::Behaviour::kRefused);
  LocationHooks hooks = QuietHooks();
  // A dialog must not appear without data.mdb; if one does, the test fails and the dialog is
  // closed.
  win::test::WithNextModalDialog([](QDialog& dialog) {
    ADD_FAILURE() << "the dialog needs data.mdb";
    dialog.reject();
  });
  // The trace recorder captures the location category, which is where the refused request is
  // reported.
  kxw::test::TraceRecorder trace("harrowen.location");
  const ServerLine line = FetchLocation(root_, server_.Url(kxw::service::kLocationPath), hooks);
  EXPECT_TRUE(line.ok);
  // The user is not told, but the trace says why the location is 其它.
  EXPECT_TRUE(trace.Has({"named no location", "其它", kxw::service::kLocationPath}));
  EXPECT_EQ(line.pageHost, BuiltInServerLines(root_).page[400]);
  // The run must not create data.mdb.
  EXPECT_FALSE(fs::exists(tree_ / "data.mdb"));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(FirstRunLocation, UnreadableFileStopsTheSelectionWithItsMessage) {
  // A folder named like the file makes the rewrite fail with kFailed, and it stays a folder.
  fs::create_directories(tree_ / "TBGGConfig.ini");  // a folder where a file should be
  WriteFile(tree_ / "HxDown.INI", "Server=QZVPAGEHOST\r\n");
  const ServerLine line = SelectServerLine(root_, 0, 0);
  EXPECT_FALSE(line.ok);
  // The failure shows exactly one message, kServerLineFailed.
  EXPECT_EQ(messages_, std::vector<std::string>{kServerLineFailed});
  EXPECT_TRUE(fs::is_directory(tree_ / "TBGGConfig.ini"));
  // HxDown.INI comes after TBGGConfig.ini in kServerLineFiles and is still rewritten.
  EXPECT_EQ(ReadFile(tree_ / "HxDown.INI"), "Server=" + PageHost() + "\r\n");
}

}  // namespace
}  // namespace harrowen
