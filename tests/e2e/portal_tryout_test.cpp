// What a user can try from the stand-in's portal, walked by clicks as the user makes them
// (Harrowen's windows in this process, the stand-in serving its samples as the demonstration
// run does): the panels outside the portal show the stand-in's pages; from channel 0's list,
// an issue over HTTP, a pictorial over BitTorrent and a digital edition from the newspaper
// channel (which opens in the desktop's web browser), the page whose title asks for the
// download program (which the tree does not ship: the user is told), the account login and a
// data update, installed at the next start after the stand-in was started again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVariant>
#include <QWebEnginePage>

#include <chrono>
#include <filesystem>
#include <string>

#include "client/account/long_form.h"
#include "client/centre/bt_form.h"
#include "client/frame/caption_bar.h"
#include "client/frame/main_frame.h"
#include "client/notices/notice_queue.h"
#include "client/notices/popup_ad_window.h"
#include "client/portal/channel_pages.h"
#include "client/portal/channel_strip.h"
#include "client/portal/portal_start.h"
#include "client/shell/main_form.h"
#include "client/shell/win_main.h"
#include "client/updates/update_flow.h"
#include "common/profile.h"
#include "platform/web/web_view.h"
#include "service/sample_issues.h"
#include "service/watcher_routes.h"
#include "tests/e2e/client_tree.h"
#include "tests/support/desktop_browser.h"
#include "tests/support/run_until.h"
#include "tests/support/user_click.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::RunUntil;
using namespace std::chrono_literals;

constexpr int kFirstChannel = 0;
constexpr int kNewspaperChannel = 1;

// The text of the panel's page, when it shows one.
std::string PageText(QWidget& panel) {
  const QList<QTextBrowser*> pages = panel.findChildren<QTextBrowser*>();
  return pages.size() == 1 ? pages[0]->toPlainText().toStdString() : std::string();
}

class PortalWalk {
 public:
  explicit PortalWalk(harrowen::Portal& portal) : portal_(portal) {}

  harrowen::ChannelPages& Pages() { return *portal_.Pages; }

  // Opens the channel by its button and waits for its page to hold `mark`.
  bool OpenChannel(int channel, const std::string& mark) {
    portal_.Panel3->Buttons()[channel]->click();
    return ShowsPage(channel, mark);
  }
  bool ShowsPage(int channel, const std::string& mark) {
    return RunUntil(
        [&] {
          return Pages().CurrentChannel() == channel &&
                 Pages().PageState() == harrowen::ChannelPages::State::kShown &&
                 Pages().Browser().BodyHtml().find(mark) != std::string::npos;
        },
        60s);
  }
  // The user's click in the middle of the shown page's link whose text is `text`.
  bool ClickLink(const std::string& text) {
    QPoint at;
    bool answered = false;
    const QString script =
        QStringLiteral(
            "(function() { for (const a of document.querySelectorAll('a')) {"
            " if (a.textContent !== %1) continue; a.scrollIntoView();"
            " const r = a.getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; } return []; })()")
            .arg(QStringLiteral("'%1'").arg(QString::fromStdString(text)));
    Pages().Browser().page()->runJavaScript(script, [&](const QVariant& result) {
      const QVariantList xy = result.toList();
      if (xy.size() == 2) at = QPoint(xy[0].toInt(), xy[1].toInt());
      answered = true;
    });
    if (!RunUntil([&] { return answered; }) || at.isNull()) return false;
    kxw::test::UserClick(Pages().Browser(), at);
    return true;
  }

 private:
  harrowen::Portal& portal_;
};

TEST(PortalTryOutTest, EachKindOfRequestIsReachedByClicksFromThePortal) {
  kxw::test::ClientTree tree;
  ASSERT_NO_FATAL_FAILURE(tree.SetUp());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // the embedded browsers
  int argc = 1;
  char name[] = "portal_tryout_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  // The desktop has a web browser, which notes what it opens; the tree ships no download
  // program of the title protocol. The user has turned 弹出阅读器 off, so no reader starts on
  // the downloads.
  const fs::path opened = tree.Trace("browser");
  kxw::test::InstallDesktopWebBrowser(opened);
  ASSERT_TRUE(kxw::WriteProfileString((tree.Root() / "System" / "SysData.dat").string(), "登录配置",
                                      "弹出阅读器", "0"));
  tree.StartStandIn(/*samples=*/true);
  std::string day = kxw::service::TodaysDate();
  const std::string compact = std::string(day).erase(7, 1).erase(4, 1);
  const std::string httpIssue = "W" + compact + "A01";
  const std::string pictorial = "T" + compact + "C01";
  const std::string edition = "E" + compact + "A01";

  {
    harrowen::HarrowenForms forms;
    TMainForm& main = *forms.MainForm;
    harrowen::Portal& portal = main.portal();
    bool portalStarted = false;
    QObject::connect(&portal, &harrowen::Portal::started, [&] { portalStarted = true; });
    ASSERT_TRUE(RunUntil(
        [&] { return portalStarted && forms.BT_Form->Core().ReportCounter == 1000; }, 120s));

    // The download centre's ad panel and the pop-up window show the stand-in's pages.
    EXPECT_TRUE(RunUntil([&] {
      return PageText(*forms.BT_Form).find("任务列表") != std::string::npos;
    })) << PageText(*forms.BT_Form);
    ASSERT_TRUE(RunUntil([&] { return forms.Form5->isVisible(); }));
    EXPECT_TRUE(RunUntil([&] {
      return PageText(*forms.Form5).find("今日推荐") != std::string::npos;
    })) << PageText(*forms.Form5);

    PortalWalk walk(portal);
    ASSERT_TRUE(walk.OpenChannel(kFirstChannel, "id=\"tryout\""));

    // The page whose title asks for the download program, which the tree does not ship: the
    // user is told.
    ASSERT_TRUE(walk.OpenChannel(kFirstChannel, "id=\"tryout\""));
    ASSERT_TRUE(walk.ClickLink("这个页面"));
    EXPECT_TRUE(RunUntil([&] { return !tree.Messages().empty(); }, 30s));
    EXPECT_EQ(tree.Messages(), "提示\t找不到程序 BKXWDown.exe，请重新安装Tessaly。\n");

    // 用户登录 with the account that the page names.
    portal.TopButtons.at("suiImageButton3")->click();
    harrowen::TLongForm& login = *forms.LongForm;
    ASSERT_TRUE(RunUntil([&] { return login.isVisible(); }));
    login.AccountBox().setEditText("reader");
    login.PasswordEdit().setText("reading");
    for (QPushButton* button : login.findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("登录")) button->click();
    EXPECT_TRUE(RunUntil([&] {
      return main.Frame->Caption().Label1->text().toStdString() == "欢迎使用Tessaly--reader";
    })) << main.Frame->Caption().Label1->text().toStdString();

    // The data update, announced on request.
    ASSERT_TRUE(walk.OpenChannel(kFirstChannel, "id=\"tryout\""));
    ASSERT_TRUE(walk.ClickLink("发布数据更新"));
    ASSERT_TRUE(RunUntil([&] {
      return walk.Pages().Browser().BodyHtml().find("id=\"announced\"") != std::string::npos;
    }));
    // An issue over HTTP, the pictorial over BitTorrent from the stand-in's seed, and the
    // digital edition, each by its title in the newspaper channel.
    struct Download {
      std::string title, bookId;
    } const downloads[] = {
        {"南方晨报" + day, httpIssue}, {"东方画报", pictorial}, {"南方晨报电子版", edition}};
    for (const Download& download : downloads) {
      ASSERT_TRUE(walk.OpenChannel(kNewspaperChannel, "id=\"guides\""));
      ASSERT_TRUE(walk.ClickLink(download.title)) << download.title;
      EXPECT_TRUE(RunUntil(
          [&] {
            const auto record = tree.Record(download.bookId);
            return record && record->DownStart == harrowen::kDownFinished;
          },
          120s))
          << download.title << ": "
          << (tree.Record(download.bookId) ? "state " + tree.Record(download.bookId)->DownStart
                                           : std::string("no record, the click was not taken"));
    }
    const std::string editionFile = tree.DownloadDir() + "/南方晨报电子版" + day + edition + ".KXH";
    EXPECT_EQ(ReadFile(editionFile),
              ReadFile(tree.DataFolder() / kxw::service::kEditionFolder / (edition + ".KXH")));
    EXPECT_TRUE(RunUntil([&] { return ReadFile(opened) == editionFile + "\n"; }))
        << ReadFile(opened);
    EXPECT_EQ(ReadFile(tree.Record(pictorial)->Locat_DownFileName),
              ReadFile(tree.DataFolder() / kxw::service::kSeededFolder / (pictorial + ".KXW")));

    main.close();
  }

  // The user quits as the update page asks, which ends the stand-in too, and starts again:
  // the next start downloads and installs the update before the portal, and says so.
  const int port = tree.StandInPort();
  tree.StopStandIn();
  tree.StartStandIn(/*samples=*/true, port);
  harrowen::HarrowenForms forms;
  bool portalStarted = false;
  QObject::connect(&forms.MainForm->portal(), &harrowen::Portal::started,
                   [&] { portalStarted = true; });
  ASSERT_TRUE(RunUntil([&] { return portalStarted; }, 120s));
  EXPECT_TRUE(fs::exists(tree.Root() / kxw::service::kSampleUpdateNote));
  EXPECT_TRUE(RunUntil([&] { return fs::exists(tree.Root() / "default" / "UpDataKXW.log"); }));
  const harrowen::NoticeWindow& notice = forms.MainForm->Notices->Window();
  EXPECT_EQ(notice.Title().toStdString(), harrowen::kDataUpdatedTitle);
  EXPECT_EQ(notice.Text().toStdString(), "数据已更新：" + day);
  forms.MainForm->close();
  EXPECT_EQ(tree.Messages(), "提示\t找不到程序 BKXWDown.exe，请重新安装Tessaly。\n");
}

}  // namespace
