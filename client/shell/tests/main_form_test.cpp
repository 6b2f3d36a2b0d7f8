// Harrowen's windows in this process (offscreen): the first show with the guide type
// registered, the hand-over record, and the end closing the reader and guide windows that
// the system registered, and nothing else.
#include "client/shell/main_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTableWidget>

#include <filesystem>
#include <stdexcept>

#include "client/downloads/bt_form.h"
#include "client/frame/main_frame.h"
#include "client/frame/tests/distinct_colours.h"
#include "client/notices/notice_queue.h"
#include "client/shell/win_main.h"
#include "common/codepage.h"
#include "install/client_databases.h"
#include "platform/com/com.h"
#include "platform/win/file_types.h"
#include "platform/win/registry.h"
#include "platform/win/tests/child_processes.h"
#include "platform/win/window_directory.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using win::Hive;
using win::Registry;

bool Pump(const std::function<bool()>& done) {
  return kxw::test::WaitUntil(done, [] { QApplication::processEvents(); });
}

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(install_ / "default");
    // The download centre starts its download control once the window shows.
    ASSERT_EQ(com::RegisterLibrary((kxw::test::StageDir() / "Swarmlet.so").string()), com::S_OK);
  }
  pid_t StartWindow(const std::string& className, const std::string& title) {
    const pid_t pid =
        processes_.Start(WINDOW_STUB_PROGRAM, {className, title, (folder_ / "log").string()});
    EXPECT_TRUE(Pump([&] { return win::FindWindow(className, title).has_value(); }));
    return pid;
  }

  kxw::test::TempFolder folder_;
  fs::path install_ = getenv("KXW_INSTALL_DIR");
  kxw::test::ChildProcesses processes_;
};

TEST_F(MainFormTest, FirstShowPaintsTheWindowAndRegistersTheGuideType) {
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  EXPECT_FALSE(main.isVisible());  // hidden until the event loop's first tick
  bool shown = false;
  QObject::connect(&main, &TMainForm::firstShown, [&] { shown = true; });
  ASSERT_TRUE(Pump([&] { return shown; }));
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(main.size(), QSize(281, 556));

  const QImage screenshot = main.grab().toImage();
  screenshot.save(QString::fromStdString((folder_ / "harrowen.png").string()));
  EXPECT_GE(harrowen::test::DistinctColours(screenshot, 8), 8);  // the caption bar's picture and text, not one colour

  EXPECT_EQ(main.InstallDir, install_.string());
  EXPECT_EQ(main.SettingsFile, install_.string() + "/System/SysData.dat");
  EXPECT_EQ(ReadFile(install_ / "default" / "CurrDown.dat"), "down=http2");
  EXPECT_EQ(main.BtBaseCount, 6);

  EXPECT_EQ(Registry::ReadText(Hive::ClassesRoot, ".KXG"), "KXWDownFile");
  EXPECT_EQ(Registry::ReadNumber(Hive::ClassesRoot, "KXWDownFile", "EditFlags"), 0x10000u);
  EXPECT_EQ(Registry::ReadNumber(Hive::ClassesRoot, "KXWDownFile", "BrowserFlags"), 8u);
  const auto open = win::OpenCommandFor("/dl/晨报 1.kxg");
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(fs::path(open[0]).filename(), fs::read_symlink("/proc/self/exe").filename());
  EXPECT_EQ(open[1], "/dl/晨报 1.kxg");
}

TEST_F(MainFormTest, DownloadNoticeShowsASecondLaterAndReadingCollapsesTheWindow) {
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  bool shown = false;
  QObject::connect(&main, &TMainForm::firstShown, [&] { shown = true; });
  ASSERT_TRUE(Pump([&] { return shown; }));

  // The download centre's notices go to the notice window.
  main.ShowNoticeLater("下载中心", "开始下载《晨报》", "");
  harrowen::NoticeWindow& notice = main.Notices->Window();
  EXPECT_FALSE(notice.isVisible());
  EXPECT_TRUE(main.Notices->Timer15.isActive());
  ASSERT_TRUE(Pump([&] { return notice.isVisible() && notice.pos() == notice.RestingPlace(); }));
  EXPECT_EQ(notice.Title(), "下载中心");
  EXPECT_EQ(notice.geometry().bottomRight(),
            QGuiApplication::primaryScreen()->availableGeometry().bottomRight());

  // After the reader started, the window goes into the top strip (the default action).
  main.Frame->Timer5Timer(main.AfterReadAction);
  EXPECT_EQ(main.height(), 4);
  EXPECT_EQ(main.y(), QGuiApplication::primaryScreen()->geometry().top());
  main.Frame->N1Click();  // the tray menu's 显示界面 brings it back
  EXPECT_EQ(main.size(), QSize(281, 556));
}

TEST_F(MainFormTest, HandOverKeepsThePathAndArmsTheGuideQueue) {
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  main.WMCopyData(win::WindowMessage{win::kMsgCopyData, 0, 0, ""});  // an empty record
  EXPECT_EQ(main.PendingGuidePath, "");
  EXPECT_FALSE(main.Timer9.isActive());
  const auto window = win::FindWindow("TMainForm", "QZVMang Reader");
  ASSERT_TRUE(window);
  // Sent through the window directory, as a second start does.
  win::SendWindowMessage(*window, win::CopyDataMessage("/a b/x.KXG"));
  EXPECT_EQ(main.PendingGuidePath, "/a b/x.KXG");
  EXPECT_TRUE(main.Timer9.isActive());
  EXPECT_EQ(main.Timer9.interval(), 10);
}

TEST_F(MainFormTest, HandedOverGuideBecomesATaskOfTheDownloadCentre) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  TBT_Form& centre = *forms.BT_Form;
  // Set up once the window shows; nothing to resume.
  ASSERT_TRUE(Pump([&] { return centre.Core().ReportCounter == 1000; }));
  const fs::path guide = folder_ / "issue.kxg";
  kxw::test::WriteFile(guide, kxw::ToGbk("KXWDownFileType##**http://127.0.0.1:1/p/a.KXW##**##**"
                                          "晨报2026-12-13##**A01##**北京##**报纸##**"));
  const auto window = win::FindWindow("TMainForm", "QZVMang Reader");
  ASSERT_TRUE(window);
  win::SendWindowMessage(*window, win::CopyDataMessage(guide.string()));
  ASSERT_TRUE(Pump([&] { return centre.Core().Rows().size() == 1; }));
  EXPECT_EQ(centre.StringGrid1->item(0, 8)->text(), "A01");
  EXPECT_EQ(centre.StringGrid1->item(0, 0)->text(), "晨报");
  EXPECT_TRUE(fs::exists(install_ / "TBZZSD" / "A01_issue.kxg"));
  EXPECT_EQ(main.PendingGuidePath, "");
  EXPECT_EQ(main.CurrentLocalFile(), (install_ / "MyData" / "晨报2026-12-13A01.KXW").string());
  EXPECT_TRUE(main.Timer5.isActive());
}

TEST_F(MainFormTest, OpensTheInstalledDatabasesAndNothingElse) {
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  EXPECT_FALSE(main.OpenDataDb(main.InstallDir + "/data.mdb"));  // not installed yet
  EXPECT_FALSE(main.ADOConnection1.IsOpen());
  EXPECT_FALSE(fs::exists(install_ / "data.mdb"));
  ASSERT_EQ(install::CreateDataDb(main.InstallDir + "/data.mdb"), "");
  ASSERT_EQ(install::CreatePicDataDb(main.InstallDir + "/PicData.mdb"), "");
  EXPECT_FALSE(main.OpenDataDb(main.InstallDir + "/PicData.mdb"));  // no InitStart there
  EXPECT_TRUE(main.OpenDataDb(main.InstallDir + "/data.mdb"));
  EXPECT_TRUE(main.OpenPicDataDb(main.InstallDir + "/PicData.mdb"));
  db::Query buttons;
  ASSERT_TRUE(buttons.Open(main.ADOConnection2, "SELECT * FROM ButBmp ORDER BY SNID ASC"));
  const std::string picture = main.InstallDir + "/Pictemp.bmp";
  ASSERT_TRUE(TMainForm::SaveBlobToFile(buttons, "ButBmpZC", picture));
  EXPECT_EQ(ReadFile(picture), buttons.FieldBytes("ButBmpZC").value());
}

TEST_F(MainFormTest, CloseEndsOnlyTheReaderAndGuideWindowsAndEveryGroup) {
  const pid_t reader = StartWindow("PagrinMainFrame", "晨报 - Tessaly 阅读器");
  const pid_t guide = StartWindow("Stub", "Tessaly网络引导器");
  const pid_t other = StartWindow("Stub", "记事本");
  std::vector<int> ran;
  {
    harrowen::HarrowenForms forms;
    TMainForm& main = *forms.MainForm;
    main.AddExitStep(TMainForm::kExitLoginAnimation, [&] { ran.push_back(1); });
    main.AddExitStep(TMainForm::kExitHotKeys, [] { throw std::runtime_error("hot keys"); });
    main.AddExitStep(TMainForm::kExitBrowsers, [&] { ran.push_back(21); });  // skipped
    main.AddExitStep(TMainForm::kExitDownloadCentre, [&] { ran.push_back(4); });
    ASSERT_TRUE(Pump([&] { return main.isVisible(); }));
    main.close();
  }
  EXPECT_EQ(ran, (std::vector<int>{1, 4}));
  EXPECT_TRUE(kxw::test::ExitedWith(processes_.Wait(reader), 0));
  EXPECT_TRUE(kxw::test::ExitedWith(processes_.Wait(guide), 0));
  EXPECT_TRUE(kxw::test::ChildProcesses::Running(other));
  EXPECT_FALSE(win::FindWindow("TMainForm", "QZVMang Reader"));
}

}  // namespace
