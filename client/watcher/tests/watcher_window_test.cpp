// The watcher in Harrowen's main window (offscreen) against the stand-in of the service: the
// login enters the portal, channel 0's page announces two new issues, one notice lists both,
// the guide is fetched and opened and its download starts, serpopu.dat gains one line, the
// query block takes the page's r1 value, and a reload of channel 0 announces nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QUrl>

#include <cstdlib>
#include <filesystem>

#include "client/base/service_state.h"
#include "client/centre/bt_form.h"
#include "client/location/first_run_location.h"
#include "client/portal/channel_pages.h"
#include "client/portal/portal_start.h"
#include "client/shell/main_form.h"
#include "client/shell/win_main.h"
#include "client/watcher/issue_watcher.h"
#include "common/codepage.h"
#include "install/client_databases.h"
#include "platform/com/com.h"
#include "platform/win/message_box.h"
#include "service/http_server.h"
#include "service/service_routes.h"
#include "service/standin_control.h"
#include "tests/support/message_answerer.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;

const std::string kControlSecret = kxw::service::NewControlSecret();

void Control(kxw::test::HttpServer& service, const std::string& request) {
  ASSERT_EQ(
      kxw::service::AskStandIn(service.Url("/__standin/watcher/" + request), kControlSecret).status,
      200)
      << request;
}

std::string Encoded(const char* text) {
  return QUrl::toPercentEncoding(QString::fromUtf8(text)).toStdString();
}

TEST(WatcherWindow, ChannelPageAnnouncesNewIssuesOnceAndStartsTheGuidesDownload) {
  kxw::test::TempFolder folder;
  const fs::path install = getenv("KXW_INSTALL_DIR");
  kxw::test::TraceRecorder noticeTrace("harrowen.notices");
  win::test::SetMessageAnswerer([](const win::Message&) { return win::MessageAnswer::kOk; });
  ASSERT_EQ(com::RegisterLibrary((kxw::test::StageDir() / "Swarmlet.so").string()), com::S_OK);
  ASSERT_EQ(install::PrepareClient(install.string()), "");
  kxw::test::HttpServer service;
  kxw::service::RegisterServiceRoutes(service, folder.path(), kControlSecret);
  Control(service, "clear");
  Control(service, "add?key=W1A&title=" + Encoded("南方晨报"));
  Control(service, "add?key=W1B&title=" + Encoded("北方周刊") + "&guide=0");
  Control(service, "r1?value=R1NEW");
  ASSERT_EQ(install::CreateDataDb((install / "data.mdb").string()), "");
  ASSERT_EQ(install::PointTreeAtService(install.string(), service.Url("")), "");
  ASSERT_TRUE(harrowen::SelectServerLine(install.string(), 0, 8).ok);  // pages from the stand-in
  ASSERT_TRUE(
      harrowen::WriteServiceStateFile((install / "data.mdb").string(), {{"IDName", "tester"}}));

  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  TBT_Form& centre = *forms.BT_Form;
  harrowen::IssueWatcher& watcher = *main.Watcher;
  watcher.noticeWaitMs = 0;
  watcher.guideWaitMs = 0;
  ASSERT_TRUE(kxw::test::RunUntil([&] { return watcher.CheckCount() >= 1; }));
  // One notice with both titles, each followed by LF CR (traced as "|").
  const QString notice = "notice: Tessaly-最新报纸提示\t南方晨报||北方周刊||\t";
  const auto watcherNotices = [&] { return noticeTrace.Starting("notice: Tessaly-最新报纸提示"); };
  EXPECT_EQ(watcherNotices(), QStringList{notice});
  // The guide was fetched and opened: its download is a task of the download centre.
  ASSERT_TRUE(kxw::test::RunUntil([&] { return centre.Core().Rows().size() == 1; }));
  EXPECT_EQ(centre.StringGrid1->item(0, 8)->text(), "W1A");
  const fs::path announced = install / "default" / "serpopu.dat";
  EXPECT_EQ(ReadFile(announced), "W1A#_#;W1B#_#;\r\n");
  EXPECT_NE(main.portal().State().LinePar.find("r1=R1NEW"), std::string::npos);
  EXPECT_NE(ReadFile(install / "default" / "linepar.dat").find("r1=R1NEW"), std::string::npos);

  // A reload of channel 0 finds nothing new.
  const int checks = watcher.CheckCount();
  main.portal().Pages->Timer8Timer();
  ASSERT_TRUE(kxw::test::RunUntil([&] { return watcher.CheckCount() > checks; }));
  EXPECT_EQ(watcherNotices(), QStringList{notice});
  EXPECT_EQ(ReadFile(announced), "W1A#_#;W1B#_#;\r\n");
  EXPECT_EQ(centre.Core().Rows().size(), 1u);
}

}  // namespace
