// Harrowen's windows in this process (offscreen): the first show with the guide type
// registered, the hand-over record, and the end closing the reader and guide windows that
// the system registered, and nothing else.
#include "client/shell/main_form.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "client/account/account_state.h"
#include "client/account/long_form.h"
#include "client/account/mang_user.h"
#include "client/base/service_addresses.h"
#include "client/base/service_state.h"
#include "client/centre/bt_form.h"
#include "client/frame/caption_bar.h"
#include "client/frame/main_frame.h"
#include "client/frame/tests/distinct_colours.h"
#include "client/frame/tests/texts_cut.h"
#include "client/links/links_panel.h"
#include "client/links/portal_links.h"
#include "client/location/host_rewrite.h"
#include "client/location/location_dialog.h"
#include "client/login/login_panel.h"
#include "client/notices/notice_queue.h"
#include "client/notices/popup_ad_window.h"
#include "client/portal/channel_pages.h"
#include "client/portal/form2.h"
#include "client/portal/portal_start.h"
#include "client/settings/settings_dialog.h"
#include "client/shell/click_sounds.h"
#include "client/shell/win_main.h"
#include "client/updates/update_archive.h"
#include "client/updates/update_flow.h"
#include "common/codepage.h"
#include "common/profile.h"
#include "common/text_ops.h"
#include "install/client_databases.h"
#include "platform/com/com.h"
#include "platform/db/database.h"
#include "platform/web/web_view.h"
#include "platform/win/file_types.h"
#include "platform/win/message_box.h"
#include "platform/win/registry.h"
#include "platform/win/tests/child_processes.h"
#include "platform/win/tests/modal_dialogs.h"
#include "platform/win/window_directory.h"
#include "platform/zip/tests/zip_writer.h"
#include "service/channel_routes.h"
#include "service/http_server.h"
#include "service/login_routes.h"
#include "service/loopback_swarm.h"
#include "service/portal_routes.h"
#include "service/service_routes.h"
#include "service/title_routes.h"
#include "tests/support/message_answerer.h"
#include "tests/support/opened_addresses.h"
#include "tests/support/qt_application.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"
#include "tests/support/user_click.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using win::Hive;
using win::Registry;

bool Pump(const std::function<bool()>& done) {
  return kxw::test::WaitUntil(done, [] { QApplication::processEvents(); });
}

// A web address as the desktop gets it: its scheme and host in small letters.
std::string AsHandedOver(const std::string& address) {
  return QUrl(QString::fromStdString(address)).toString(QUrl::FullyEncoded).toStdString();
}

// The user of a first run closes the location dialog whenever it shows, which takes its
// preselection as it stands.
class LocationDialogCloser : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (auto* dialog = qobject_cast<TForm4*>(watched); dialog && event->type() == QEvent::Show)
      QTimer::singleShot(0, dialog, [dialog] { dialog->close(); });
    return false;
  }
};

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harrowen::PrepareApplication(kxw::test::Application());  // as the program has it
    fs::create_directories(install_ / "default");
    // The first run's location is taken as preselected; messages are answered with 确定.
    kxw::test::Application().installEventFilter(&locationCloser_);
    win::test::SetMessageAnswerer([](const win::Message&) { return win::MessageAnswer::kOk; });
    // The download centre starts its download control once the window shows.
    ASSERT_EQ(com::RegisterLibrary((kxw::test::StageDir() / "Swarmlet.so").string()), com::S_OK);
  }
  // A tree whose login goes to `service` (a refused port on 127.0.0.1 unless a test gives its
  // stand-in) and so ends offline or in the portal without leaving the machine.
  void InstallLoginTree(const std::string& service = "http://127.0.0.1:1") {
    ASSERT_EQ(install::CreateDataDb((install_ / "data.mdb").string()), "");
    ASSERT_EQ(install::PointTreeAtService(install_.string(), service), "");
    // Not a first run: no location dialog waits for an answer.
    ASSERT_TRUE(
        harrowen::WriteServiceStateFile((install_ / "data.mdb").string(), {{"IDName", "tester"}}));
  }
  // The installed tree, its login pointed at `standin`, which serves folder_/standin.
  void InstallStandInTree(kxw::service::HttpServer& standin) {
    ASSERT_EQ(install::PrepareClient(install_.string()), "");
    kxw::service::RegisterServiceRoutes(standin, folder_ / "standin");
    InstallLoginTree(standin.Url(""));
  }
  // Runs the event loop until the portal of `main` has started; false when it did not.
  bool PortalStarts(TMainForm& main) {
    QObject watch;
    bool started = false;
    QObject::connect(&main.portal(), &harrowen::Portal::started, &watch, [&] { started = true; });
    return Pump([&] { return started; });
  }
  pid_t StartWindow(const std::string& className, const std::string& title) {
    const pid_t pid =
        processes_.Start(WINDOW_STUB_PROGRAM, {className, title, (folder_ / "log").string()});
    EXPECT_TRUE(Pump([&] { return win::FindWindow(className, title).has_value(); }));
    return pid;
  }

  LocationDialogCloser locationCloser_;
  kxw::test::TempFolder folder_;
  fs::path install_ = getenv("KXW_INSTALL_DIR");
  kxw::test::ChildProcesses processes_;
};

TEST_F(MainFormTest, FirstShowPaintsTheWindowAndRegistersTheGuideType) {
  InstallLoginTree();
  // The browsers' click sounds: silenced from the first show until the exit, which writes
  // back what they were.
  ASSERT_TRUE(Registry::WriteText(Hive::CurrentUser, harrowen::kNavigatingSoundKey, "", "nav.wav"));
  ASSERT_TRUE(Registry::WriteText(Hive::CurrentUser, harrowen::kSelectSoundKey, "", "sel.wav"));
  auto sounds = [] {
    return Registry::ReadText(Hive::CurrentUser, harrowen::kNavigatingSoundKey).value_or("?") +
           "|" + Registry::ReadText(Hive::CurrentUser, harrowen::kSelectSoundKey).value_or("?");
  };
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
  // The caption bar's picture and text, not one colour.
  EXPECT_GE(harrowen::test::DistinctColours(screenshot, 8), 8);
  EXPECT_EQ(harrowen::test::TextsCutShort(main), QStringList());  // the caption included

  EXPECT_EQ(main.Setup().InstallDir, install_.string());
  EXPECT_EQ(main.Setup().SettingsFile, install_.string() + "/System/SysData.dat");
  EXPECT_EQ(ReadFile(install_ / "default" / "CurrDown.dat"), "down=http2");
  EXPECT_EQ(main.Setup().BtBaseCount, 6);

  EXPECT_EQ(Registry::ReadText(Hive::ClassesRoot, ".KXG"), "KXWDownFile");
  // The flags are numbers for the desktop, which the programs never read back.
  const std::string store = ReadFile(Registry::FilePath());
  EXPECT_NE(store.find("\"BrowserFlags\"=dword:00000008\n\"EditFlags\"=dword:00010000\n"),
            std::string::npos)
      << store;
  const auto open = win::OpenCommandFor("/dl/晨报 1.kxg");
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(fs::path(open[0]).filename(), fs::read_symlink("/proc/self/exe").filename());
  EXPECT_EQ(open[1], "/dl/晨报 1.kxg");

  EXPECT_EQ(sounds(), "|");
  main.close();
  EXPECT_EQ(sounds(), "nav.wav|sel.wav");
}

TEST_F(MainFormTest, QtsOwnTextsOfTheBoxesAndFolderDialogsAreChineseAndStartInTheirFolder) {
  InstallLoginTree();
  harrowen::HarrowenForms forms;
  win::test::SetMessageAnswerer({});  // the boxes themselves, as the user sees them

  // The close button without a tray icon asks before the exit.
  QStringList texts;
  win::test::WithNextModalDialog([&texts](QDialog& box) {
    texts = win::test::DialogTexts(box);
    for (QAbstractButton* button : box.findChildren<QAbstractButton*>())
      if (button->text().startsWith(QStringLiteral("否"))) button->click();
  });
  forms.MainForm->Frame->SpeedButton3Click();
  EXPECT_TRUE(texts.contains(QStringLiteral("是")) && texts.contains(QStringLiteral("否")))
      << texts.join('|').toStdString();
  EXPECT_TRUE(forms.MainForm->isVisible() || forms.MainForm->isMinimized());  // 否: not closed

  // 选择文件夹 and the sound's "..." of the settings dialog: each starts in the folder of its
  // field, over the settings dialog (which its owner, the main window, keeps above itself, so
  // that it is there again when the file dialog closes), Chinese to the dates of its list.
  const fs::path downloads = install_ / "MyData";
  const fs::path sounds = install_ / "default";
  fs::create_directories(downloads / "往期");
  kxw::test::WriteFile(sounds / "Tssound.wav", "RIFF");
  forms.Form3->Open(forms.MainForm->Setup().SettingsFile, downloads.string(),
                    (sounds / "Tssound.wav").string());
  EXPECT_EQ(forms.Form3->parentWidget(), forms.MainForm.get());
  EXPECT_TRUE(forms.Form3->isWindow());
  EXPECT_EQ(forms.Form4->parentWidget(), forms.MainForm.get());
  const struct {
    const char* name;
    void (TForm3::*click)();
    fs::path folder;
  } pickers[] = {{"选择文件夹", &TForm3::suiButton3Click, downloads},
                 {"...", &TForm3::suiButton4Click, sounds}};
  for (const auto& picker : pickers) {
    SCOPED_TRACE(picker.name);
    QString shown;
    QStringList cells;
    const QWidget* owner = nullptr;
    texts.clear();
    win::test::WithNextModalDialog([&](QDialog& dialog) {
      auto& files = static_cast<QFileDialog&>(dialog);
      const QTreeView* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
      Pump([&] { return list && list->model()->rowCount(list->rootIndex()) > 0; });
      texts = win::test::DialogTexts(dialog);
      shown = files.directory().absolutePath();
      owner = dialog.parentWidget();
      for (int r = 0; list && r < list->model()->rowCount(list->rootIndex()); ++r)
        for (int c = 0; c < list->model()->columnCount(list->rootIndex()); ++c)
          cells << list->model()->index(r, c, list->rootIndex()).data().toString();
      dialog.reject();
    });
    (forms.Form3.get()->*picker.click)();
    EXPECT_EQ(shown.toStdString(), picker.folder.string());
    EXPECT_EQ(owner, forms.Form3.get());
    ASSERT_FALSE(texts.isEmpty());
    ASSERT_FALSE(cells.isEmpty());
    for (const QString& text : texts + cells)
      EXPECT_FALSE(text.contains(QRegularExpression(
          "\\b(Folder|File|Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec|AM|PM)\\b")))
          << text.toStdString();
    for (const QString& text : texts)
      EXPECT_FALSE(text.contains(QRegularExpression("[A-Za-z]{2,}"))) << text.toStdString();
  }
  forms.Form3->close();
}

TEST_F(MainFormTest, SettingsAndAccountLoginOpenInTheMiddleOfTheScreen) {
  InstallLoginTree();
  harrowen::HarrowenForms forms;
  forms.MainForm->Commands.suiImageButton2Click();  // 系统设置
  forms.MainForm->Commands.suiImageButton3Click();  // 用户登录
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  for (QWidget* window :
       {static_cast<QWidget*>(forms.Form3.get()), static_cast<QWidget*>(forms.LongForm.get())}) {
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint((screen.width() - window->width()) / 2,
                                    (screen.height() - window->height()) / 2))
        << window->windowTitle().toStdString();
  }
}

// The portal's buttons and the tray menu reach the windows the program wired to them; the
// download centre's library tree is read at the first press, whichever page that opens; the
// addresses reach the desktop's web browser, and where there is none the user is told.
TEST_F(MainFormTest, PortalCommandsReachTheirWindows) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::test::HttpServer service;
  kxw::service::RegisterLoginRoutes(service, folder_.path());
  InstallLoginTree(service.Url(""));
  EXPECT_TRUE(kxw::WriteProfileString((install_ / "System" / "Service.ini").string(), "MAIN",
                                      "HomeUrl", service.Url("/home/")));
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  TBT_Form& centre = *forms.BT_Form;
  bool started = false;
  QObject::connect(&main.portal(), &harrowen::Portal::started, [&] { started = true; });
  ASSERT_TRUE(Pump([&] { return started; }));
  kxw::test::OpenedAddresses desktop;
  auto press = [&](const std::string& name) {
    if (name[0] == 'N') {
      for (QAction* item : main.Frame->TrayMenu().actions())
        if (item->objectName().toStdString() == name) item->trigger();
      return;
    }
    main.portal().TopButtons.at(name)->click();
  };

  press("suiImageButton1");
  EXPECT_TRUE(centre.isVisible());
  EXPECT_EQ(centre.PageControl1->currentIndex(), 0);
  EXPECT_GT(centre.Library->Tree->topLevelItemCount(), 0);
  press("suiImageButton4");
  EXPECT_EQ(centre.PageControl1->currentWidget(), centre.Library);
  for (const char* name : {"suiImageButton2", "suiButton5", "N12"}) {
    forms.Form3->hide();
    if (std::string(name) == "suiButton5")
      main.Commands.Run(name);  // the offline panel's 代理设置
    else
      press(name);
    EXPECT_TRUE(forms.Form3->isVisible()) << name;
  }
  auto accountChecks = [&] {
    int count = 0;
    for (const auto& request : service.Requests()) count += request.Path() == "/account/check.asp";
    return count;
  };
  forms.MangUser->show();
  press("suiImageButton3");
  EXPECT_TRUE(forms.LongForm->isVisible());
  EXPECT_FALSE(forms.MangUser->isVisible());
  for (const char* name : {"suiImageButton5", "N14"}) {  // the login pressed at once
    const int checks = accountChecks();
    forms.LongForm->hide();
    press(name);
    EXPECT_TRUE(Pump([&] { return accountChecks() > checks; })) << name;
  }
  press("N81");
  EXPECT_EQ(desktop.WaitFor(1), std::vector<std::string>{service.Url("/home/")});
  const std::string search = AsHandedOver(main.portal().State().SearchUrl);
  press("suiImageButton8");
  EXPECT_EQ(desktop.WaitFor(2).back(), search);

  // 搜索 on a desktop without a web browser: the user is told, in Chinese, that nothing opens
  // the address, and the trace names it.
  std::vector<std::string> messages;
  win::test::SetMessageAnswerer([&](const win::Message& message) {
    messages.push_back(message.text);
    return win::MessageAnswer::kOk;
  });
  kxw::test::NoDesktopBrowser noBrowser;
  kxw::test::TraceRecorder trace("harrowen.base");
  press("suiImageButton8");
  ASSERT_TRUE(Pump([&] { return !messages.empty(); }));
  EXPECT_EQ(messages, std::vector<std::string>{"没有可以打开该网址的网页浏览器：" + search});
  EXPECT_TRUE(trace.Has({"no program opens", QString::fromStdString(search)}));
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
  main.Frame->Timer5Timer(main.Setup().AfterReadAction);
  EXPECT_EQ(main.height(), 4);
  EXPECT_EQ(main.y(), QGuiApplication::primaryScreen()->geometry().top());
  main.Frame->N1Click();  // the tray menu's 显示界面 brings it back
  EXPECT_EQ(main.size(), QSize(281, 556));
}

TEST_F(MainFormTest, HandOverKeepsThePathAndArmsTheGuideQueue) {
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  main.WMCopyData(win::WindowMessage{win::kMsgCopyData, 0, 0, ""});  // an empty record
  EXPECT_EQ(main.PendingGuidePath(), "");
  EXPECT_FALSE(main.Timer9.isActive());
  const auto window = win::FindWindow("TMainForm", "QZVMang Reader");
  ASSERT_TRUE(window);
  // Sent through the window directory, as a second start does.
  win::SendWindowMessage(*window, win::CopyDataMessage("/a b/x.KXG"));
  EXPECT_EQ(main.PendingGuidePath(), "/a b/x.KXG");
  EXPECT_TRUE(main.Timer9.isActive());
  EXPECT_EQ(main.Timer9.interval(), 10);
}

TEST_F(MainFormTest, HandedOverGuideBecomesATaskOfTheDownloadCentre) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::test::HttpServer service;
  kxw::service::RegisterLoginRoutes(service, folder_.path());
  InstallLoginTree(service.Url(""));
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  TBT_Form& centre = *forms.BT_Form;
  // Set up by the login, its tasks resumed once the login is accepted; nothing to resume.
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
  EXPECT_EQ(main.PendingGuidePath(), "");
  EXPECT_EQ(main.CurrentLocalFile(), (install_ / "MyData" / "晨报2026-12-13A01.KXW").string());
  EXPECT_TRUE(main.Timer5.isActive());
}

// The download centre's port-80 box saves the option and the settings load again, which
// rewrites CurrDown.dat.
TEST_F(MainFormTest, Port80OptionOfTheDownloadCentreRewritesCurrDown) {
  InstallLoginTree();
  harrowen::HarrowenForms forms;
  // The login's set-up loads the settings, then starts the centre's engines.
  ASSERT_TRUE(Pump([&] { return forms.BT_Form->Core().EnginesStarted(); }));
  ASSERT_EQ(ReadFile(install_ / "default" / "CurrDown.dat"), "down=http2");
  QCheckBox& port80 = *forms.BT_Form->CheckBox1;
  ASSERT_FALSE(port80.isChecked());
  port80.click();
  EXPECT_EQ(ReadFile(install_ / "default" / "CurrDown.dat"), "");
  port80.click();
  EXPECT_EQ(ReadFile(install_ / "default" / "CurrDown.dat"), "down=http2");
}

// 我的刊物 pressed again while the library shows: the library shows the records of now.
TEST_F(MainFormTest, SecondPressOfMyIssuesRefreshesTheLibrary) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  InstallLoginTree();
  harrowen::HarrowenForms forms;
  TBT_Form& centre = *forms.BT_Form;
  ASSERT_TRUE(Pump([&] { return centre.Core().EnginesStarted(); }));
  forms.MainForm->Commands.suiImageButton1Click("suiImageButton4");
  ASSERT_EQ(centre.PageControl1->currentWidget(), centre.Library);
  EXPECT_TRUE(centre.Library->Rows().empty());
  ASSERT_TRUE(centre.Records().InsertRecord({"http://h/A1", install_.string() + "/MyData/A1.kxw",
                                             harrowen::TodayText(), "", "", "完成", "报A1", "A1",
                                             "北京", "1", "0", ""}));
  forms.MainForm->Commands.suiImageButton1Click("suiImageButton4");
  ASSERT_EQ(centre.Library->Rows().size(), 1u);
  EXPECT_EQ(centre.Library->Rows()[0].BookID, "A1");
}

// A download that fails while the reader started on its document waits for it: the reader is
// closed and the user is told, by the main window's handler of failed tasks.
TEST_F(MainFormTest, FailedDownloadClosesTheReaderWaitingForItAndTellsTheUser) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::service::HttpServer standin;
  kxw::service::RegisterServiceRoutes(standin, folder_ / "standin");
  InstallLoginTree(standin.Url(""));
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  const harrowen::DownloadCore& core = forms.BT_Form->Core();
  ASSERT_TRUE(Pump([&] { return core.ReportCounter == 1000; }));  // nothing to resume
  // The reader that the new task starts waits for the document (a stand-in window of it).
  const pid_t reader = StartWindow("PagrinMainFrame", "晨报 - Tessaly 阅读器");
  const fs::path guide = folder_ / "gone.kxg";
  kxw::test::WriteFile(guide, kxw::ToGbk("KXWDownFileType##**" + standin.Url("/issues/gone.KXW") +
                                         "##**##**晨报2026-12-13##**N405##**北京##**报纸##**"));
  const auto window = win::FindWindow("TMainForm", "QZVMang Reader");
  ASSERT_TRUE(window);
  win::SendWindowMessage(*window, win::CopyDataMessage(guide.string()));
  ASSERT_TRUE(Pump([&] { return core.Rows().size() == 1; }));
  ASSERT_EQ(main.CurrentLocalFile(), (install_ / "MyData" / "晨报2026-12-13N405.KXW").string());
  ASSERT_TRUE(Pump([&] { return !kxw::test::ChildProcesses::Running(reader); }));  // closed
  EXPECT_TRUE(kxw::test::ExitedWith(processes_.Wait(reader), 0));
  EXPECT_EQ(core.Rows()[0][harrowen::kColState], "失败");
  // Told after the notice of the download's start (which it may replace).
  const harrowen::NoticeWindow& notice = main.Notices->Window();
  const QString told = QString::fromStdString(
      kxw::ShownLineEnds(std::string(harrowen::kReaderClosedHead) + "晨报 2026-12-13"));
  ASSERT_TRUE(Pump([&] { return notice.isVisible() && notice.Text() == told; }));
  EXPECT_EQ(notice.Title(), harrowen::kNoticeStartTitle);
}

// A guide copy left by an earlier run whose file the server does not have: resumed at the
// start, its task shows as failed, and no after-read action follows (no reader started): a
// reader open on another issue stays.
TEST_F(MainFormTest, ResumedGuideOfAMissingFileFailsAndArmsNoAfterReadAction) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::service::HttpServer standin;
  kxw::service::RegisterServiceRoutes(standin, folder_ / "standin");
  InstallLoginTree(standin.Url(""));
  const pid_t reader = StartWindow("PagrinMainFrame", "晚报 - Tessaly 阅读器");
  kxw::test::WriteFile(install_ / "TBZZSD" / "N404_gone.kxg",
                       kxw::ToGbk("KXWDownFileType##**" + standin.Url("/issues/gone.KXW") +
                                  "##**##**晨报2026-12-13##**N404##**北京##**报纸##**"));
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  const harrowen::DownloadCore& core = forms.BT_Form->Core();
  ASSERT_TRUE(Pump([&] { return core.Rows().size() == 1; }));
  EXPECT_EQ(core.ReportCounter, 0);  // a resumption: no reader starts
  EXPECT_FALSE(main.Timer5.isActive());
  ASSERT_TRUE(Pump([&] {
    return core.Rows().empty() || (core.Rows()[0][harrowen::kColState] != "正在下载" &&
                                   core.Rows()[0][harrowen::kColState] != "");
  }));
  ASSERT_EQ(core.Rows().size(), 1u);
  EXPECT_EQ(core.Rows()[0][harrowen::kColState], "失败");
  EXPECT_FALSE(main.Timer5.isActive());
  EXPECT_FALSE(main.Notices->Timer15.isActive());  // nothing to tell
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < settled) QApplication::processEvents();
  EXPECT_TRUE(kxw::test::ChildProcesses::Running(reader));
}

// A guide handed over after the login, while the download centre has not yet resumed its
// tasks, waits for it and becomes a task.
TEST_F(MainFormTest, GuideHandedOverBeforeTheResumptionWaitsForIt) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::test::HttpServer service;
  kxw::service::RegisterLoginRoutes(service, folder_.path());
  InstallLoginTree(service.Url(""));
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  const harrowen::DownloadCore& core = forms.BT_Form->Core();
  const fs::path guide = folder_ / "early.kxg";
  kxw::test::WriteFile(guide, kxw::ToGbk("KXWDownFileType##**http://127.0.0.1:1/p/e.KXW##**##**"
                                         "晨报2026-12-13##**E01##**北京##**报纸##**"));
  bool handedOver = false;
  // The centre's set-up has ended; its resumption comes a second later.
  QObject::connect(&core, &harrowen::DownloadCore::setupEnded, [&] {
    if (main.LoginPanelShown() || handedOver) return;
    handedOver = true;
    main.WMCopyData(win::CopyDataMessage(guide.string()));
  });
  ASSERT_TRUE(Pump([&] { return core.ReportCounter == 1000; }));
  ASSERT_TRUE(handedOver);
  ASSERT_TRUE(Pump([&] { return core.Rows().size() == 1; }));
  EXPECT_EQ(core.Rows()[0][harrowen::kColKey], "E01");
  EXPECT_EQ(main.PendingGuidePath(), "");
}

// The built-in browser window takes the portal's new windows (自带的浏览器) and the account
// window's registration page.
TEST_F(MainFormTest, ChannelPageNewWindowOpensInTheOwnBrowserAndTheTopWindowCollapses) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::test::HttpServer service;
  kxw::service::RegisterLoginRoutes(service, folder_.path());
  InstallLoginTree(service.Url(""));
  fs::create_directories(install_ / "System");
  kxw::test::WriteFile(install_ / "System" / "SysData.dat",
                       kxw::ToGbk("[登录配置]\r\n自带的浏览器=1\r\n"));
  EXPECT_TRUE(kxw::WriteProfileString((install_ / "default" / "longurl.dat").string(), "long",
                                      "reg", service.Url("/reg")));
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  bool started = false;
  QObject::connect(&main.portal(), &harrowen::Portal::started, [&] { started = true; });
  ASSERT_TRUE(Pump([&] { return started; }));
  EXPECT_TRUE(main.Setup().OwnBrowser);
  harrowen::TForm2& form2 = *forms.Form2;
  main.move(main.x(), main.screen()->geometry().top());
  const int height = main.height();
  emit main.portal().CppWebBrowser1->newWindowRequested(QString::fromStdString(service.Url("/n")));
  EXPECT_TRUE(form2.isVisible());
  EXPECT_EQ(form2.windowTitle(), harrowen::kForm2BrowserCaption);
  ASSERT_TRUE(form2.Browser());
  EXPECT_TRUE(Pump([&] { return form2.Browser()->LocationUrl().ends_with("/n"); }));
  EXPECT_TRUE(main.Frame->State().DockedTop);
  EXPECT_EQ(main.Frame->State().SavedHeight, height);
  EXPECT_EQ(main.height(), 4);

  forms.LongForm->suiImageButton1Click();
  EXPECT_EQ(form2.windowTitle(), harrowen::kForm2Caption);
  ASSERT_TRUE(form2.Browser());
  EXPECT_TRUE(Pump([&] { return form2.Browser()->LocationUrl().ends_with("/reg"); }));
}

// A channel page opens the desktop's browser only for the user's click, once for it: windows
// that its timer asks for open nothing. Nor can it hand the desktop (and so a message to the
// user) its text as an address: a window it asks for on the user's key, to an address of
// 200 KB, opens nothing and shows no message; the refusal is traced once.
TEST_F(MainFormTest, ChannelPageOpensTheDesktopBrowserOnlyForTheUsersClick) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::test::HttpServer service;
  kxw::service::RegisterLoginRoutes(service, folder_.path());
  service.AddBody("/pushy.htm",
                  "<html><body style=\"margin:0\"><a href=\"/asked.htm\" target=\"_blank\" "
                  "style=\"position:absolute;left:0;top:0;width:200px;height:40px\">open</a>"
                  "<script>setInterval(function() { window.open('/timer.htm'); }, 100);"
                  "document.addEventListener('keydown', function() {"
                  "  window.open('/x?' + 'A'.repeat(200 * 1024)); });</script>"
                  "</body></html>",
                  "text/html");
  InstallLoginTree(service.Url(""));
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  ASSERT_TRUE(PortalStarts(main));
  ASSERT_FALSE(main.Setup().OwnBrowser);
  // The stand-in has no channel pages: the portal's attempts end before the page is shown.
  harrowen::ChannelPages& pages = *main.portal().Pages;
  ASSERT_TRUE(Pump([&] { return pages.PageState() == harrowen::ChannelPages::State::kFailed; }));
  kxw::test::TraceRecorder trace("kxw.web");
  kxw::test::OpenedAddresses desktop;
  web::WebView& browser = *main.portal().CppWebBrowser1;
  browser.parentWidget()->show();
  browser.Navigate(service.Url("/pushy.htm"));
  ASSERT_TRUE(Pump([&] { return trace.Starting("").size() >= 3; }));
  EXPECT_TRUE(trace.Has({"refused", QString::fromStdString(service.Url("/timer.htm"))}));
  EXPECT_TRUE(desktop.Opened().empty());

  kxw::test::UserClick(browser, {100, 20});
  ASSERT_EQ(desktop.WaitFor(1).size(), 1u);
  const auto refusedBefore = trace.Starting("").size();
  ASSERT_TRUE(Pump([&] { return trace.Starting("").size() >= refusedBefore + 3; }));
  EXPECT_EQ(desktop.Opened(), std::vector<std::string>{service.Url("/asked.htm")});

  std::vector<std::string> shown;
  win::test::SetMessageAnswerer([&](const win::Message& message) {
    shown.push_back(message.text);
    return win::MessageAnswer::kOk;
  });
  kxw::test::TraceRecorder refused("harrowen.base");
  kxw::test::UserKey(browser, Qt::Key_A, "a");
  ASSERT_TRUE(Pump([&] { return refused.Has("was not opened"); }));
  // A late message would show meanwhile.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  Pump([&] { return std::chrono::steady_clock::now() >= until; });
  ASSERT_EQ(refused.Starting("").size(), 1);
  EXPECT_TRUE(refused.Has("too long"));
  EXPECT_LT(refused.Starting("").front().size(), 1000);  // the page's text stays out of it
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(desktop.Opened(), std::vector<std::string>{service.Url("/asked.htm")});
  win::test::SetMessageAnswerer([](const win::Message&) { return win::MessageAnswer::kOk; });
}

// A page of the service in the account window whose title holds the protocol mark starts the
// program that the last account reply names (field 71), from the install folder, once.
TEST_F(MainFormTest, AccountWindowTitleStartsTheProgramOfTheAccountReply) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::test::HttpServer service;
  kxw::service::RegisterServiceRoutes(service, folder_ / "www");
  EXPECT_TRUE(kxw::WriteProfileString((install_ / "default" / "longurl.dat").string(), "long",
                                      "mangpage", service.Url("/")));
  const fs::path log = folder_ / "started.txt";
  kxw::test::WriteFile(install_ / "Reg.exe",
                       "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >> '" + log.string() + "'\n");
  fs::permissions(install_ / "Reg.exe", fs::perms::owner_all);
  harrowen::HarrowenForms forms;
  std::string reply = "id#_#1#_#Reader";
  for (int field = 3; field < 71; ++field) reply += "#_#";
  forms.Account->ApplyAccountReply(reply + "#_#Reg.exe");
  forms.MangUser->Browser().Navigate(service.Url(kxw::service::kProtocolPagePath));
  // The shell creates the log before the program writes its lines into it.
  const std::string expected = std::string("1\n") + kxw::service::kProtocolTitle + "\n";
  EXPECT_TRUE(Pump([&] { return fs::exists(log) && ReadFile(log).size() >= expected.size(); }));
  EXPECT_EQ(ReadFile(log), expected);
}

TEST_F(MainFormTest, Channel2OpensTheUsersLinksFromTheServiceAndSavesAnEditBack) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::service::HttpServer standin;
  kxw::service::RegisterServiceRoutes(standin, folder_.path());
  InstallLoginTree(standin.Url(""));
  {  // the channel buttons' host, as the first run's location sets it
    db::Connection picData;
    ASSERT_TRUE(picData.Open((install_ / "PicData.mdb").string()));
    ASSERT_EQ(
        harrowen::ReplaceHostInTable(picData, "ButBmp", "UrlLink", harrowen::kPlaceholderPageHost,
                                     standin.Url("").substr(7)),
        5);
  }
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  harrowen::Portal& portal = main.portal();
  bool started = false;
  QObject::connect(&portal, &harrowen::Portal::started, [&] { started = true; });
  ASSERT_TRUE(Pump([&] { return started; }));
  portal.suiImageButtonCurrClick(2);
  ASSERT_TRUE(Pump([&] { return portal.CppWebBrowser1->url().path() == "/portal/tab3.htm"; }));
  EXPECT_TRUE(portal.Panel24->isVisible());
  harrowen::LinksPanel& links = harrowen::AttachLinksPanel(portal, main.Setup().LinksFile);
  EXPECT_EQ(links.LinkCount(), 2);
  EXPECT_NE(ReadFile(install_ / "default" / "zdypanel.dat").find(kxw::ToGbk("全国报纸 链接:")),
            std::string::npos);

  links.suiButton7->click();
  links.suiCheckListBox1->setCurrentRow(1);
  links.suiButton10->click();
  links.suiButton12->click();
  ASSERT_TRUE(Pump([&] { return !links.Busy(); }));
  const auto requests = standin.Requests();
  ASSERT_EQ(requests.back().Path(), "/portal/savelinks.asp");
  EXPECT_EQ(requests.back().target, "/portal/savelinks.asp?" + portal.State().LinePar);
  EXPECT_EQ(requests.back().body.find(kxw::ToGbk("全国报纸 链接:")), 0u);
  portal.suiImageButtonCurrClick(0);
  EXPECT_FALSE(portal.Panel24->isVisible());  // the links panel belongs to channel 2 only
}

TEST_F(MainFormTest, HandedOverTorrentGuideIsFetchedAndBecomesABitTorrentTask) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::service::HttpServer standin;
  kxw::service::RegisterServiceRoutes(standin, folder_ / "standin");
  kxw::service::TorrentSpec spec;
  spec.name = "issue.pdf";
  spec.content = std::string(20000, 'x');
  spec.comment = "晨报_2026-12-13";
  const fs::path torrent = kxw::service::MakeTorrent(folder_ / "standin" / "bt", spec);
  InstallLoginTree(standin.Url(""));
  // The guide's own server does not have the torrent; the one BitTorrent server of the
  // install's engine file does (its engine text of one character is the engine's default).
  kxw::test::WriteFile(install_ / "RAROZA.ini", "0\r\n" + standin.Url("") + "\r\n");
  harrowen::HarrowenForms forms;
  TBT_Form& centre = *forms.BT_Form;
  // Set up by the login, its tasks resumed once the login is accepted; nothing to resume.
  ASSERT_TRUE(Pump([&] { return centre.Core().ReportCounter == 1000; }));
  const fs::path guide = folder_ / "t.KXG";
  kxw::test::WriteFile(guide, kxw::ToGbk("KXWDownFileType_TB##**http://127.0.0.1:1/bt/" +
                                         torrent.filename().string() +
                                         "##**2026-12-13##**晨报##**T01##**北京##**报纸##**"));
  const auto window = win::FindWindow("TMainForm", "QZVMang Reader");
  ASSERT_TRUE(window);
  win::SendWindowMessage(*window, win::CopyDataMessage(guide.string()));
  ASSERT_TRUE(Pump([&] { return centre.Core().Rows().size() == 1; }));
  EXPECT_EQ(centre.StringGrid1->item(0, 8)->text().toStdString(), kxw::service::InfoHash(torrent));
  EXPECT_EQ(centre.StringGrid1->item(0, 0)->text(), "晨报");
  EXPECT_TRUE(fs::exists(install_ / "TBZZSD" / "晨报T01.KXT"));
}

TEST_F(MainFormTest, LoginReplyNamingADataUpdateInstallsItBeforeThePortal) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::service::HttpServer standin;
  const fs::path data = folder_ / "standin";
  kxw::service::RegisterServiceRoutes(standin, data);
  InstallLoginTree(standin.Url(""));
  fs::create_directories(data / "up");
  fs::create_directories(data / "LongClientStart");
  ASSERT_TRUE(kxw::zip::test::WriteArchive((data / "up" / "data.zip").string(),
                                           {{"System/update.ini", "new data"}},
                                           harrowen::UpdateArchivePassword(install_.string())));
  // Reply part 2 names the data update.
  kxw::test::WriteFile(data / kxw::service::kLoginReplyFile, standin.Url("/up/data.zip"));
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  ASSERT_TRUE(Pump([&] { return main.Login().View().status == harrowen::kUpdatingData; }));
  // The portal waits for the update: it is entered once the archive is installed.
  bool installedFirst = false;
  ASSERT_TRUE(Pump([&] {
    installedFirst = fs::exists(install_ / "System" / "update.ini");
    return !main.LoginPanelShown();
  }));
  EXPECT_TRUE(installedFirst);
  EXPECT_EQ(ReadFile(install_ / "System" / "update.ini"), "new data");
  EXPECT_FALSE(main.Login().View().offlineShown);
  EXPECT_FALSE(fs::exists(install_ / harrowen::kDataArchive));
  // The user is told that the data were updated (the archive brings no note of its own).
  const harrowen::NoticeWindow& notice = main.Notices->Window();
  EXPECT_EQ(notice.Title().toStdString(), harrowen::kDataUpdatedTitle);
  EXPECT_EQ(notice.Text().toStdString(), harrowen::kDataUpdatedText);
  ASSERT_TRUE(Pump([&] { return forms.BT_Form->Core().ReportCounter == 1000; }));
}

// Data updates that install nothing, announced by the stand-in's login reply: an archive
// without encryption (whose updater would otherwise run) and one that extracts to more than
// any update holds; beside them a large good one, which installs. The window keeps answering
// while the large one is extracted: a heartbeat of 1 ms ticks while the extraction's staging
// folder exists (on the event loop, the extraction froze the window for a second and no tick
// could see the folder).
TEST_F(MainFormTest, DataUpdatesUnencryptedOrTooLargeInstallNothingWhileTheWindowAnswers) {
  const std::string password = harrowen::UpdateArchivePassword(install_.string());
  auto updater = [] {
    return kxw::zip::test::MemberSpec{harrowen::kDataUpdater,
                                      "#!/bin/sh\necho ran >> \"$(dirname \"$0\")/updater.log\"\n",
                                      0100755};
  };
  auto zeros = [](const char* name, std::uint64_t size) {
    return kxw::zip::test::MemberSpec{name, "", 0100644, false, false, size};
  };
  const struct Case {
    const char* what;
    std::vector<kxw::zip::test::MemberSpec> members;
    std::string password;
    bool installs;
  } cases[] = {
      {"unencrypted", {{"System/update.ini", "new data"}, updater()}, "", false},
      {"bomb",
       {{"System/update.ini", "new data"}, zeros("big.bin", 600 << 20), updater()},
       password,
       false},
      {"large",
       {{"System/update.ini", "new data"}, zeros("big.bin", 200 << 20), updater()},
       password,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(install_);
    fs::create_directories(install_ / "default");
    ASSERT_EQ(install::PrepareClient(install_.string()), "");
    kxw::service::HttpServer standin;
    const fs::path data = folder_ / c.what;
    kxw::service::RegisterServiceRoutes(standin, data);
    InstallLoginTree(standin.Url(""));
    fs::create_directories(data / "up");
    fs::create_directories(data / "LongClientStart");
    ASSERT_TRUE(
        kxw::zip::test::WriteArchive((data / "up" / "data.zip").string(), c.members, c.password));
    kxw::test::WriteFile(data / kxw::service::kLoginReplyFile, standin.Url("/up/data.zip"));

    harrowen::HarrowenForms forms;
    TMainForm& main = *forms.MainForm;
    ASSERT_TRUE(Pump([&] { return main.Login().View().status == harrowen::kUpdatingData; }));
    // The extraction stages the archive in a folder beside the install folder (or, on another
    // file system, in a hidden folder inside it).
    const std::string beside = "." + install_.filename().string() + ".staging-";
    const auto staging = [&] {
      std::error_code error;
      for (const fs::path& folder : {install_.parent_path(), install_})
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
          const std::string name = it->path().filename().string();
          if (name.starts_with(beside) || name.starts_with(".staging-")) return true;
        }
      return false;
    };
    int ticksWhileExtracting = 0;
    QTimer heartbeat;
    bool entered = false;  // the portal
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
      if (!entered && staging()) ++ticksWhileExtracting;
      entered = !main.LoginPanelShown();
    });
    heartbeat.start(1);
    ASSERT_TRUE(Pump([&] { return entered; }));
    heartbeat.stop();
    if (c.installs) {
      EXPECT_GT(ticksWhileExtracting, 0);
    }
    EXPECT_EQ(fs::exists(install_ / "System" / "update.ini"), c.installs);
    EXPECT_EQ(fs::exists(install_ / "big.bin"), c.installs);
    EXPECT_FALSE(fs::exists(install_ / harrowen::kDataArchive));
    EXPECT_FALSE(main.Login().View().offlineShown);
    if (c.installs) {
      EXPECT_TRUE(Pump([&] { return fs::exists(install_ / "updater.log"); }));
    }
    EXPECT_EQ(fs::exists(install_ / "updater.log"), c.installs);
    standin.Stop();
  }
}

// 取消登录 while the data update downloads ends the update too: no watchdog declares it failed
// later, behind the user's back.
TEST_F(MainFormTest, CancelledLoginEndsTheDataUpdate) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::service::HttpServer standin;
  const fs::path data = folder_ / "standin";
  kxw::service::RegisterServiceRoutes(standin, data);
  InstallLoginTree(standin.Url(""));
  fs::create_directories(data / "LongClientStart");
  kxw::test::WriteFile(data / kxw::service::kLoginReplyFile, standin.Url("/up/slow.zip"));
  standin.SetSlowDelay(std::chrono::minutes(10));
  standin.SetBehaviour("/up/slow.zip", kxw::service::Behaviour::kSlow);
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  ASSERT_TRUE(Pump([&] { return main.Login().View().status == harrowen::kUpdatingData; }));
  ASSERT_TRUE(main.Updates() && main.Updates()->Running());
  main.Login().CancelLogin();
  EXPECT_TRUE(main.Login().View().offlineShown);
  EXPECT_EQ(main.Login().View().status, harrowen::kLoginCancelledText);
  EXPECT_FALSE(main.Updates()->Running());
  standin.Stop();
}

// Parts 14 and 15 of the login reply ask for the pop-up ad: once the portal is entered the
// pop-up window shows after the delay, at the reply's size, centred, its control started on
// the pop-up's ini file, showing the service's page that the reply names.
TEST_F(MainFormTest, LoginReplyWithAPopupAdShowsThePopupWindow) {
  ASSERT_EQ(com::RegisterLibrary((kxw::test::StageDir() / "KXFFirstGG.so").string()), com::S_OK);
  kxw::service::HttpServer standin;
  const fs::path data = folder_ / "standin";
  kxw::service::RegisterServiceRoutes(standin, data);
  InstallLoginTree(standin.Url(""));
  kxw::test::WriteFile(install_ / "PopuGGConfig.ini", "[MAIN]\r\nPage=popup.txt\r\n");
  kxw::test::WriteFile(install_ / "popup.txt", "Spring subscriptions");
  fs::create_directories(data / "LongClientStart");
  std::string parts;  // parts 2 to 13 empty
  for (int part = 2; part <= 13; ++part) parts += "$$##";
  const std::string address =
      standin.Url(std::string(kxw::service::kPopupAdPagePath) + "?640&480&");
  kxw::test::WriteFile(data / kxw::service::kLoginReplyFile, parts + "1$$##" + address);
  harrowen::HarrowenForms forms;
  TForm5& popup = *forms.Form5;
  ASSERT_TRUE(Pump([&] { return popup.isVisible(); }));
  EXPECT_FALSE(forms.MainForm->LoginPanelShown());
  EXPECT_EQ(popup.size(), QSize(640, 480));
  EXPECT_EQ(popup.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
  EXPECT_EQ(kxw::ReadProfileString((install_ / "PopuGGConfig.ini").string(), "MAIN", "TimeUrl", ""),
            address);
  const QList<QTextBrowser*> pages = popup.findChildren<QTextBrowser*>();
  ASSERT_EQ(pages.size(), 1);
  EXPECT_TRUE(Pump([&] { return pages[0]->toPlainText().contains(QStringLiteral("今日推荐")); }))
      << pages[0]->toPlainText().toStdString();
}

// The account shows in the caption and the tray tip: the stored account at the portal
// start-up, then each login of the account window (a refused one logs off).
TEST_F(MainFormTest, AccountLoginSetsTheCaptionAndTheTrayTip) {
  ASSERT_EQ(install::PrepareClient(install_.string()), "");
  kxw::service::HttpServer standin;
  kxw::service::RegisterServiceRoutes(standin, folder_ / "standin");
  // The account addresses are those that the install step wrote for the stand-in.
  InstallLoginTree(standin.Url(""));
  const std::string recolong = (install_ / "default" / "recolong.dat").string();
  EXPECT_TRUE(kxw::WriteProfileString(recolong, "long", "usid", "reader"));
  EXPECT_TRUE(kxw::WriteProfileString(recolong, "long", "uspa", "reading"));
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  bool started = false;
  QObject::connect(&main.portal(), &harrowen::Portal::started, [&] { started = true; });
  ASSERT_TRUE(Pump([&] { return started; }));
  auto caption = [&] { return main.Frame->Caption().Label1->text().toStdString(); };
  EXPECT_EQ(caption(), "欢迎使用Tessaly--reader");
  EXPECT_EQ(main.Frame->TrayTip().toStdString(), "reader");

  struct Case {
    const char* password;
    std::string caption, trayTip;
  };
  const Case cases[] = {
      {"wrong", harrowen::kLoggedOffCaption, "Tessaly ID:tester"},
      {"reading", "欢迎使用Tessaly--reader", "reader"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    forms.LongForm->PasswordEdit().setText(QString::fromUtf8(c.password));
    forms.LongForm->suiImageButton3Click();
    ASSERT_TRUE(Pump([&] { return !forms.LongForm->Checking(); }));
    EXPECT_EQ(caption(), c.caption);
    EXPECT_EQ(main.Frame->TrayTip().toStdString(), c.trayTip);
  }
}

// One proxy for the whole client: every proxy type of the settings reaches the embedded
// browsers as far as their engine speaks it (HTTP, and SOCKS 5 also for a SOCKS 4 proxy), so
// that no setting leaves them going around the proxy.
TEST_F(MainFormTest, EveryProxyTypeOfTheSettingsReachesTheBrowsers) {
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  const struct Case {
    int type;
    QNetworkProxy::ProxyType browsers;
  } cases[] = {
      {0, QNetworkProxy::NoProxy},     {1, QNetworkProxy::Socks5Proxy},
      {2, QNetworkProxy::Socks5Proxy}, {3, QNetworkProxy::Socks5Proxy},
      {4, QNetworkProxy::HttpProxy},   {5, QNetworkProxy::HttpProxy},
  };
  fs::create_directories(install_ / "System");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    kxw::test::WriteFile(install_ / "System" / "SysData.dat",
                         kxw::ToGbk("[登录配置]\r\n代理类型=" + std::to_string(c.type) +
                                    "\r\nIP地址=127.0.0.1\r\n端口=1080\r\n"));
    main.LoadSettings();
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    EXPECT_EQ(proxy.type(), c.browsers);
    if (c.type != 0) {
      EXPECT_EQ(proxy.hostName(), "127.0.0.1");
      EXPECT_EQ(proxy.port(), 1080);
    }
  }
}

TEST_F(MainFormTest, LoginSetUpLoadsTheSettingsAndTheOfflinePanelOpensThem) {
  InstallLoginTree();
  ASSERT_EQ(install::WriteLibraryTree(install_.string()), "");
  const auto record = [&](const std::string& name, const std::string& id) {
    db::Connection data;
    ASSERT_TRUE(data.Open((install_ / "data.mdb").string()));
    ASSERT_TRUE(harrowen::DownloadRecords(data).WriteFileDownload(
        {"http://h/" + id + ".KXW", (folder_ / (id + ".KXW")).string(), name, id, "", "", ""}));
  };
  record("晨报", "A");
  fs::create_directories(install_ / "System");
  kxw::test::WriteFile(install_ / "System" / "SysData.dat",
                       kxw::ToGbk("[登录配置]\r\n代理类型=4\r\nIP地址=127.0.0.1\r\n端口=3128\r\n"
                                  "ProtHttp=1\r\n弹出阅读器=0\r\n本地文件夹=" +
                                  (folder_ / "报纸").string() + "/\r\n"));
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  ASSERT_TRUE(Pump([&] { return main.Login().View().offlineShown; }));
  EXPECT_EQ(main.Login().View().status, harrowen::kLoginTimedOutText);
  EXPECT_EQ(main.Setup().DownloadDir, (folder_ / "报纸").string());
  EXPECT_FALSE(main.Setup().PopupReader);
  EXPECT_EQ(main.Setup().HttpProxy.kind, http::Proxy::Kind::kHttp);
  EXPECT_EQ(main.Setup().HttpProxy.port, 3128);
  EXPECT_TRUE(forms.BT_Form->CheckBox1->isChecked());
  EXPECT_EQ(ReadFile(install_ / "default" / "CurrDown.dat"), "");
  EXPECT_EQ(&forms.BT_Form->Core().Setup(), &main.Setup());  // the centre reads them there
  // The offline panel hosts the library on all issues; each later offline mode refills it.
  auto* library = main.findChild<harrowen::LibraryPanel*>();
  ASSERT_TRUE(library);
  EXPECT_TRUE(Pump([&] { return library->isVisibleTo(&main); }));
  EXPECT_EQ(library->Tree->currentItem()->text(0), QStringLiteral("查看所有刊物"));
  ASSERT_EQ(library->Rows().size(), 1u);
  EXPECT_EQ(library->Rows()[0].BookName, "晨报");
  record("午报", "B");
  main.Login().CancelLogin();
  EXPECT_EQ(library->Rows().size(), 2u);
  const QImage offline = main.grab().toImage();
  if (const char* keep = getenv("KXW_TEST_SCREENSHOT")) offline.save(keep);
  EXPECT_GE(harrowen::test::DistinctColours(offline, 8), 8);
  // The time-out text whole, and the grid's three columns within the window.
  EXPECT_EQ(harrowen::test::TextsCutShort(main), QStringList());
  int columns = 0;
  for (int c = 0; c < 3; ++c) columns += library->Grid->columnWidth(c);
  EXPECT_LE(columns, library->Grid->viewport()->width());

  main.findChild<harrowen::LoginPanel*>()->suiButton5->click();  // 代理设置
  EXPECT_TRUE(forms.Form3->isVisible());
  EXPECT_EQ(forms.Form3->HostEdit->text(), "127.0.0.1");
  EXPECT_EQ(forms.Form3->suiComboBox1->currentIndex(), 4);
}

TEST_F(MainFormTest, OpensTheInstalledDatabasesAndNothingElse) {
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  EXPECT_FALSE(main.OpenDataDb(main.Setup().InstallDir + "/data.mdb"));  // not installed yet
  EXPECT_FALSE(main.ADOConnection1.IsOpen());
  EXPECT_FALSE(fs::exists(install_ / "data.mdb"));
  ASSERT_EQ(install::CreateDataDb(main.Setup().InstallDir + "/data.mdb"), "");
  ASSERT_EQ(install::CreatePicDataDb(main.Setup().InstallDir + "/PicData.mdb"), "");
  EXPECT_FALSE(main.OpenDataDb(main.Setup().InstallDir + "/PicData.mdb"));  // no InitStart there
  EXPECT_TRUE(main.OpenDataDb(main.Setup().InstallDir + "/data.mdb"));
  EXPECT_TRUE(main.OpenPicDataDb(main.Setup().InstallDir + "/PicData.mdb"));
}

// The portal start-up reads PicData.mdb through the window's own connection, which stays
// open, and writes each button's pictures from its rows to the picture file before loading
// them: the last one written is the last button's pressed picture.
TEST_F(MainFormTest, PortalStartUpReadsPicDataThroughTheWindowsConnection) {
  kxw::service::HttpServer standin;
  InstallStandInTree(standin);
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  ASSERT_TRUE(PortalStarts(main));
  ASSERT_TRUE(main.ADOConnection2.IsOpen());
  EXPECT_EQ(fs::path(main.ADOConnection2.File()), install_ / "PicData.mdb");
  db::Query main_, buttons;
  ASSERT_TRUE(main_.Open(main.ADOConnection2, "SELECT * FROM Main"));
  ASSERT_TRUE(buttons.Open(main.ADOConnection2, "SELECT * FROM ButBmp ORDER BY SNID ASC"));
  ASSERT_EQ(static_cast<int>(buttons.RecordCount()), main.portal().State().ChannelCount);
  ASSERT_TRUE(buttons.MoveTo(buttons.RecordCount() - 1));
  EXPECT_EQ(ReadFile(install_ / ("Pictemp" + main_.FieldText("BmpType"))),
            buttons.FieldBytes("ButBmpRX").value());
}

TEST_F(MainFormTest, CloseStopsAndClosesThePortalBrowsers) {
  kxw::service::HttpServer standin;
  InstallStandInTree(standin);
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  ASSERT_TRUE(PortalStarts(main));
  harrowen::Portal& portal = main.portal();
  ASSERT_TRUE(portal.CppWebBrowser1 && portal.CppWebBrowser3);
  EXPECT_FALSE(portal.CppWebBrowser1->isHidden());
  main.close();
  EXPECT_TRUE(portal.CppWebBrowser1->isHidden());
  EXPECT_TRUE(portal.CppWebBrowser3->isHidden());
}

TEST_F(MainFormTest, CloseEndsOnlyTheReaderAndGuideWindowsAndEveryGroup) {
  const pid_t reader = StartWindow("PagrinMainFrame", "晨报 - Tessaly 阅读器");
  const pid_t guide = StartWindow("Stub", "Tessaly网络引导器");
  const pid_t other = StartWindow("Stub", "记事本");
  std::vector<int> ran;
  InstallLoginTree();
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
