// Every window and dialog of Harrowen as a user sees it on an X server (Xvfb) with a screen of
// 1920 x 1080 and of 1366 x 768: the installed tree, first offline (its login refused), then
// logged in to the stand-in serving its samples, each window opened by its button and
// photographed from the X server's screen (into $KXW_SCREENSHOT_DIR when it names a folder).
// Each shows no English word of Qt's own (a translation not loaded), no text cut short, no
// white or black sheet where its content belongs, and lies within the screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeView>
#include <QWebEngineView>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "client/account/long_form.h"
#include "client/account/mang_user.h"
#include "client/centre/bt_form.h"
#include "client/frame/main_frame.h"
#include "client/frame/tests/distinct_colours.h"
#include "client/frame/tests/texts_cut.h"
#include "client/frame/tests/x_server.h"
#include "client/library/library_panel.h"
#include "client/links/links_panel.h"
#include "client/location/location_dialog.h"
#include "client/login/login_flow.h"
#include "client/login/login_panel.h"
#include "client/notices/notice_queue.h"
#include "client/notices/popup_ad_window.h"
#include "client/portal/channel_pages.h"
#include "client/portal/channel_strip.h"
#include "client/portal/form2.h"
#include "client/portal/portal_start.h"
#include "client/settings/settings_dialog.h"
#include "client/shell/main_form.h"
#include "client/shell/win_main.h"
#include "platform/web/web_view.h"
#include "platform/win/message_box.h"
#include "platform/win/tests/modal_dialogs.h"
#include "service/login_routes.h"
#include "tests/e2e/client_tree.h"
#include "tests/support/message_answerer.h"
#include "tests/support/run_until.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::RunUntil;
using namespace std::chrono_literals;

// The channel that holds the user's links.
constexpr int kLinksChannel = 2;

// Words of Qt's own buttons and dialogs, as it shows them untranslated.
const QStringList kQtWords = {"OK",
                              "Cancel",
                              "Yes",
                              "No",
                              "Open",
                              "Save",
                              "Close",
                              "Apply",
                              "Reset",
                              "Help",
                              "Abort",
                              "Retry",
                              "Ignore",
                              "Discard",
                              "Choose",
                              "Look in",
                              "File name",
                              "Files of type",
                              "Directory",
                              "Folder",
                              "New Folder",
                              "Back",
                              "Forward",
                              "Parent Directory",
                              "Detail View",
                              "List View",
                              "Date Modified",
                              "Computer",
                              "Select All",
                              "Copy",
                              "Paste",
                              "Undo",
                              "Redo",
                              "Delete",
                              "Show Details...",
                              "Restore Defaults"};

// Every text a user reads in the window: labels, buttons, group and tab titles, headers.
QStringList ShownTexts(const QWidget& window) {
  QStringList texts = {window.windowTitle()};
  for (const QLabel* label : window.findChildren<QLabel*>())
    if (label->isVisibleTo(&window)) texts << label->text();
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
    if (button->isVisibleTo(&window)) texts << QString(button->text()).remove('&');
  for (const QGroupBox* group : window.findChildren<QGroupBox*>())
    if (group->isVisibleTo(&window)) texts << group->title();
  for (const QTabBar* tabs : window.findChildren<QTabBar*>())
    for (int i = 0; tabs->isVisibleTo(&window) && i < tabs->count(); ++i) texts << tabs->tabText(i);
  // The cells of the lists, trees and grids (the folder dialog's file list among them).
  for (const QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
    const QAbstractItemModel* model = view->model();
    for (int r = 0;
         view->isVisibleTo(&window) && model && r < model->rowCount(view->rootIndex()) && r < 100;
         ++r)
      for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
        texts << model->index(r, c, view->rootIndex()).data().toString();
  }
  for (const QHeaderView* header : window.findChildren<QHeaderView*>())
    for (int i = 0; header->isVisibleTo(&window) && header->model() && i < header->count(); ++i)
      texts << header->model()->headerData(i, header->orientation()).toString();
  return texts;
}

QStringList QtWordsIn(const QWidget& window) {
  // A date in the English form ("14 Dec 2026 13:05").
  const QRegularExpression englishDate(
      QStringLiteral("\\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\b"));
  QStringList found;
  for (const QString& text : ShownTexts(window)) {
    for (const QString& word : kQtWords)
      if (text.contains(QRegularExpression("\\b" + QRegularExpression::escape(word) + "\\b")))
        found << text;
    if (text.contains(englishDate)) found << text;
  }
  return found;
}

class ScreensTest : public ::testing::Test {
 protected:
  // The tree on a screen of this size, its stand-in serving the samples.
  void Start(int width, int height) {
    size_ = std::to_string(width) + "x" + std::to_string(height);
    ASSERT_NO_FATAL_FAILURE(tree_.SetUp());
    // A folder of the user's in the download folder, for the folder dialog's list.
    fs::create_directories(fs::path(tree_.DownloadDir()) / "往期");
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x_.Start(QString::fromStdString(size_)));
    // The windows of this process go to the X server.
    setenv("DISPLAY", x_.Environment().value("DISPLAY").toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // No desktop bus: with a display, the bus library could start a bus of its own that
    // outlives the test.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // The message boxes show, to be looked at, and stay until the test closes them.
    win::test::SetMessageAnswerer({});
    tree_.MessageBoxes().Choose([](const std::string&) { return 0; });
    tree_.StartStandIn(/*samples=*/true);
    ASSERT_EQ(tree_.Ask(std::string("/__standin/behaviour?path=") + kxw::service::kLoginPath +
                        "&mode=refused"),
              "ok\n");
    const char* keep = getenv("KXW_SCREENSHOT_DIR");
    shots_ = keep && *keep ? fs::path(keep) : tree_.Trace("screens");
    fs::create_directories(shots_);
  }

  // What the X server shows of `widget`: its part of the screen's root window.
  static QImage Photograph(const QWidget& widget) {
    const QRect area(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    return widget.screen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  // How much of what the X server shows of `widget` is what the widget draws now (0 to 1): the
  // screen is behind until Qt has brought the window's picture to the server.
  static double OnScreen(QWidget& widget) {
    const QImage shown = Photograph(widget);
    const QImage drawn = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != drawn.size() || shown.isNull()) return 0;
    qint64 same = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) same += shown.pixel(x, y) == drawn.pixel(x, y);
    return double(same) / (qint64(shown.width()) * shown.height());
  }

  // Photographs the window and checks it.
  void Look(QWidget& window, const std::string& name) {
    SCOPED_TRACE(name);
    const QRect screen = window.screen()->availableGeometry();
    // Shown, and done moving in (a notice slides up into its place).
    ASSERT_TRUE(
        RunUntil([&] { return window.isVisible() && screen.contains(window.frameGeometry()); }, 5s))
        << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " in "
        << screen.width() << "x" << screen.height();
    // The pages of the embedded browsers, once they have drawn a frame and the X server shows
    // it.
    for (QWebEngineView* view : window.findChildren<QWebEngineView*>()) {
      if (!view->isVisibleTo(&window)) continue;
      EXPECT_TRUE(RunUntil(
          [&] {
            return harrowen::test::DistinctColours(view->grab().toImage(), 4) >= 4 &&
                   OnScreen(*view) > 0.98;
          },
          30s))
          << view->url().toString().toStdString();
    }
    // The X server shows the window as drawn (a window that never reaches it stays black).
    EXPECT_TRUE(RunUntil([&] { return OnScreen(window) > 0.98; }, 30s)) << OnScreen(window);
    const QImage shot = Photograph(window);
    shot.save(QString::fromStdString((shots_ / (size_ + "-" + name + ".png")).string()));
    EXPECT_EQ(QtWordsIn(window).join('|').toStdString(), "");
    EXPECT_EQ(harrowen::test::TextsCutShort(window).join('|').toStdString(), "");
    EXPECT_EQ(harrowen::test::CellsCutShort(window).join('|').toStdString(), "");
    EXPECT_GE(harrowen::test::DistinctColours(shot, 8), 8);
    for (const QTextBrowser* page : window.findChildren<QTextBrowser*>()) {
      if (page->isVisibleTo(&window)) {
        EXPECT_FALSE(page->toPlainText().trimmed().isEmpty());
      }
    }
  }

  // Photographs the next modal dialog of Qt's own once it is up, checks it and closes it.
  void LookAtNextDialog(const std::string& name, bool* seen) {
    win::test::WithNextModalDialog([this, name, seen](QDialog& dialog) {
      // A file dialog lists its folder once the file system has answered.
      for (const QTreeView* files : dialog.findChildren<QTreeView*>())
        if (files->isVisibleTo(&dialog))
          RunUntil([&] { return files->model()->rowCount(files->rootIndex()) > 0; }, 10s);
      Look(dialog, name);
      *seen = true;
      dialog.reject();
    });
  }

  void WalkEveryWindow() {
    int argc = 1;
    char name[] = "screens_test";
    char* argv[] = {name, nullptr};
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // the embedded browsers
    QApplication app(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));  // on the X server
    harrowen::PrepareApplication(app);
    harrowen::HarrowenForms forms;
    TMainForm& main = *forms.MainForm;
    harrowen::Portal& portal = main.portal();
    bool started = false;
    QObject::connect(&portal, &harrowen::Portal::started, [&] { started = true; });

    // The offline panel: the service refuses the login until 重试.
    ASSERT_TRUE(RunUntil([&] { return main.Login().View().offlineShown; }, 60s));
    auto* login = main.findChild<harrowen::LoginPanel*>();
    ASSERT_TRUE(login);
    // Its library on all issues fills the panel above the status text.
    EXPECT_TRUE(RunUntil([&] {
      const auto* library = login->Panel18->findChild<harrowen::LibraryPanel*>();
      return library && library->isVisibleTo(&main) &&
             library->height() > login->Panel18->height() / 2;
    }));
    Look(main, "offline");
    EXPECT_EQ(tree_.Ask(std::string("/__standin/behaviour?path=") + kxw::service::kLoginPath +
                        "&mode=good"),
              "ok\n");
    login->suiButton2->click();

    ASSERT_TRUE(
        RunUntil([&] { return started && forms.BT_Form->Core().ReportCounter == 1000; }, 120s));
    ASSERT_TRUE(RunUntil(
        [&] { return portal.Pages->PageState() == harrowen::ChannelPages::State::kShown; }, 60s));
    Look(main, "portal");

    // The pop-up ad window, once its page has come.
    ASSERT_TRUE(RunUntil([&] { return forms.Form5->isVisible(); }, 30s));
    RunUntil([&] {
      const auto pages = forms.Form5->findChildren<QTextBrowser*>();
      return !pages.isEmpty() && pages[0]->toPlainText().contains(QStringLiteral("今日推荐"));
    });
    Look(*forms.Form5, "popup");
    forms.Form5->hide();

    // The download centre's two tabs, its ad panel with the stand-in's page.
    portal.TopButtons.at("suiImageButton1")->click();
    RunUntil([&] {
      const auto pages = forms.BT_Form->findChildren<QTextBrowser*>();
      return !pages.isEmpty() && pages[0]->toPlainText().contains(QStringLiteral("任务列表"));
    });
    Look(*forms.BT_Form, "downloads");
    portal.TopButtons.at("suiImageButton4")->click();
    Look(*forms.BT_Form, "library");
    forms.BT_Form->hide();

    // 系统设置 and its file dialogs: the download folder's and the notice sound's.
    portal.TopButtons.at("suiImageButton2")->click();
    Look(*forms.Form3, "settings");
    for (const auto& [button, name] :
         {std::pair{"选择文件夹", "settings-folder"}, std::pair{"...", "settings-sound"}}) {
      bool seen = false;
      LookAtNextDialog(name, &seen);
      for (QPushButton* shown : forms.Form3->findChildren<QPushButton*>())
        if (shown->text() == QString::fromUtf8(button)) shown->click();
      EXPECT_TRUE(seen) << name;
    }
    forms.Form3->hide();

    // The library's import folder, after its question answered 否.
    portal.TopButtons.at("suiImageButton4")->click();
    bool importSeen = false;
    win::test::WithNextModalDialog([&](QDialog& question) {
      LookAtNextDialog("library-import-folder", &importSeen);
      for (QAbstractButton* button : question.findChildren<QAbstractButton*>())
        if (button->text().startsWith(QStringLiteral("否"))) button->click();
    });
    forms.BT_Form->Library->ImportLibrary();
    EXPECT_TRUE(importSeen);
    forms.BT_Form->hide();

    // The links editor of the links channel.
    portal.Panel3->Buttons()[kLinksChannel]->click();
    harrowen::LinksPanel* links = nullptr;
    ASSERT_TRUE(RunUntil(
        [&] {
          links = main.findChild<harrowen::LinksPanel*>();
          return links && links->isVisibleTo(&main) && !links->Busy();
        },
        30s));
    links->suiButton7->click();
    // The first link's page in the channel browser below the editor.
    ASSERT_FALSE(links->Links().empty());
    const QString firstLink = QString::fromStdString(links->Links().front().address);
    EXPECT_TRUE(RunUntil(
        [&] {
          return portal.Pages->Browser().url().toString().startsWith(firstLink) &&
                 portal.Pages->PageState() == harrowen::ChannelPages::State::kShown;
        },
        30s))
        << portal.Pages->Browser().url().toString().toStdString();
    Look(main, "links-editor");
    links->suiButton12->click();
    portal.Panel3->Buttons()[0]->click();

    // 用户登录, its 注册 in the built-in browser window, then the account window after a login
    // with the stand-in's account.
    portal.TopButtons.at("suiImageButton3")->click();
    harrowen::TLongForm& account = *forms.LongForm;
    Look(account, "login");
    for (QPushButton* button : account.findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("注册")) button->click();
    Look(*forms.Form2, "browser");
    forms.Form2->close();
    portal.TopButtons.at("suiImageButton3")->click();
    ASSERT_TRUE(RunUntil([&] { return account.isVisible(); }));
    account.AccountBox().setEditText("reader");
    account.PasswordEdit().setText("reading");
    for (QPushButton* button : account.findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("登录")) button->click();
    ASSERT_TRUE(RunUntil([&] { return forms.MangUser->isVisible(); }, 30s));
    Look(*forms.MangUser, "account");
    forms.MangUser->hide();

    // The location dialog of the first run.
    forms.Form4->show();
    Look(*forms.Form4, "location");
    forms.Form4->hide();

    // A notice.
    main.Notices->ShowNotice("下载完成", "南方晨报 已经下载完成，点击阅读。", "");
    Look(main.Notices->Window(), "notice");

    // The exit question of the close button (no tray icon here), answered 否.
    bool questionSeen = false;
    win::test::WithNextModalDialog([&](QDialog& dialog) {
      Look(dialog, "exit-question");
      EXPECT_TRUE(win::test::DialogTexts(dialog).contains(QStringLiteral("否")));
      questionSeen = true;
      for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->text().startsWith(QStringLiteral("否"))) button->click();
    });
    main.Frame->SpeedButton3Click();
    EXPECT_TRUE(questionSeen);
  }

  harrowen::test::XServer x_;
  kxw::test::ClientTree tree_;
  std::string size_;
  fs::path shots_;
};

TEST_F(ScreensTest, At1920x1080) {
  ASSERT_NO_FATAL_FAILURE(Start(1920, 1080));
  if (!IsSkipped()) WalkEveryWindow();
}

TEST_F(ScreensTest, At1366x768) {
  ASSERT_NO_FATAL_FAILURE(Start(1366, 768));
  if (!IsSkipped()) WalkEveryWindow();
}

}  // namespace
