// The main road, offscreen against the service's stand-in: Harrowen (its windows in this
// process) logs in and enters the portal; the reader opens the newspaper channel and clicks
// an issue's guide link in the channel page; the guide reaches the guide queue, the issue's
// download starts, and Pagrin shows its first spread while the download goes on. The time
// from the click to the first spread is printed (measured, never asserted). Then the reader
// logs in with the stand-in's account.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVariant>
#include <QWebEnginePage>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "client/account/long_form.h"
#include "client/account/mang_user.h"
#include "client/centre/bt_form.h"
#include "client/frame/caption_bar.h"
#include "client/frame/main_frame.h"
#include "client/portal/channel_pages.h"
#include "client/portal/channel_strip.h"
#include "client/portal/guide_links.h"
#include "client/portal/portal_start.h"
#include "client/shell/main_form.h"
#include "client/shell/win_main.h"
#include "platform/web/web_view.h"
#include "service/channel_routes.h"
#include "service/road_routes.h"
#include "tests/e2e/client_tree.h"
#include "tests/e2e/reading_steps.h"
#include "tests/support/qt_application.h"
#include "tests/support/run_until.h"
#include "tests/support/user_click.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::RunUntil;

constexpr char kBookName[] = "晨报2026-12-13";
constexpr char kBookId[] = "R18";
constexpr int kNewspaperChannel = 1;

TEST(MainRoadTest, GuideLinkClickedInAChannelPageIsReadWhileItDownloads) {
  kxw::test::ClientTree tree;
  ASSERT_NO_FATAL_FAILURE(tree.SetUp());
  ASSERT_EQ(kxw::test::Application().primaryScreen()->size(), QSize(1600, 1200));

  // The issue: a 20-page pack served slowly, and its guide linked from the newspaper
  // channel's page.
  const std::string source =
      kxw::test::PlaceSamplePack(tree, tree.DataFolder() / "issues" / "r18.KXW", 20);
  const std::string base = tree.StartStandIn();
  tree.WriteGuide("r18.KXG", base + "/issues/r18.KXW", kBookName, kBookId,
                  tree.DataFolder() / kxw::service::kGuideFolder);
  const std::size_t rate = source.size() / 60;
  ASSERT_EQ(tree.Ask("/__standin/throttle?bps=" + std::to_string(rate)), "ok\n");

  // Harrowen logs in at its first show and enters the portal; the download centre takes
  // guides once its start-up resumption has run.
  harrowen::HarrowenForms forms;
  TMainForm& main = *forms.MainForm;
  harrowen::Portal& portal = main.portal();
  bool started = false;
  QObject::connect(&portal, &harrowen::Portal::started, [&] { started = true; });
  ASSERT_TRUE(RunUntil([&] { return started && forms.BT_Form->Core().ReportCounter == 1000; },
                       std::chrono::seconds(120)));

  // The newspaper channel's page, with the guide link.
  portal.Panel3->Buttons()[kNewspaperChannel]->click();
  harrowen::ChannelPages& pages = *portal.Pages;
  ASSERT_TRUE(RunUntil(
      [&] {
        return pages.CurrentChannel() == kNewspaperChannel &&
               pages.PageState() == harrowen::ChannelPages::State::kShown &&
               pages.Browser().BodyHtml().find("/guides/r18.KXG") != std::string::npos;
      },
      std::chrono::seconds(120)))
      << pages.StateText();

  // The user's click on the link, in its middle.
  QPoint link;
  pages.Browser().page()->runJavaScript(
      "(function() { var a = document.querySelector('a[href=\"/guides/r18.KXG\"]');"
      " a.scrollIntoView(); var r = a.getBoundingClientRect();"
      " return [r.left + r.width / 2, r.top + r.height / 2]; })()",
      [&](const QVariant& at) {
        const QVariantList xy = at.toList();
        if (xy.size() == 2) link = QPoint(xy[0].toInt(), xy[1].toInt());
      });
  ASSERT_TRUE(RunUntil([&] { return !link.isNull(); }));
  const auto clicked = std::chrono::steady_clock::now();
  kxw::test::UserClick(pages.Browser(), link);
  ASSERT_TRUE(kxw::test::WaitForFirstSpread([] { QApplication::processEvents(); }));
  const auto firstSpread = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - clicked);
  const std::string local = tree.DownloadDir() + "/" + kBookName + kBookId + ".KXW";
  const std::uintmax_t onDisk = fs::exists(local) ? fs::file_size(local) : 0;
  char timing[200];
  std::snprintf(timing, sizeof timing,
                "click to first spread: %lld ms (%ju of %zu bytes on disk, served at %zu bytes/s)",
                static_cast<long long>(firstSpread.count()), onDisk, source.size(), rate);
  qInfo("%s", timing);
  std::printf("%s\n", timing);

  // The guide went through the queue into an HTTP task; the reader is on the growing file.
  EXPECT_TRUE(kxw::test::WaitForReaderOn(tree, 1, local));
  EXPECT_EQ(ReadFile(fs::path(harrowen::GuideLinkFolder()) / "r18.KXG"),
            ReadFile(tree.DataFolder() / kxw::service::kGuideFolder / "r18.KXG"));
  EXPECT_TRUE(fs::exists(tree.Root() / "TBZZSD" / (std::string(kBookId) + "_r18.KXG")));
  EXPECT_EQ(main.PendingGuidePath(), "");
  EXPECT_EQ(tree.Record(kBookId)->DownStart, harrowen::kDownUnfinished);
  EXPECT_LT(fs::file_size(local), source.size());

  // The rest comes at once; the task finishes with the served bytes.
  ASSERT_EQ(tree.Ask("/__standin/throttle?bps=0"), "ok\n");
  ASSERT_TRUE(RunUntil([&] { return tree.Record(kBookId)->DownStart == harrowen::kDownFinished; },
                       std::chrono::seconds(120)));
  EXPECT_TRUE(ReadFile(local) == source);

  // 用户登录 with the stand-in's account, through the addresses the install step wrote: the
  // caption greets its name and the management window shows the account page.
  harrowen::TLongForm& login = *forms.LongForm;
  login.AccountBox().setEditText("reader");
  login.PasswordEdit().setText("reading");
  login.suiImageButton3Click();
  ASSERT_TRUE(RunUntil([&] { return !login.Checking(); }));
  EXPECT_EQ(main.Frame->Caption().Label1->text().toStdString(), "欢迎使用Tessaly--reader");
  ASSERT_TRUE(RunUntil(
      [&] {
        return forms.MangUser->Browser().url().path().toStdString() ==
               kxw::service::kAccountPagePath;
      },
      std::chrono::seconds(60)));

  main.close();  // the end closes the reader it started
  EXPECT_TRUE(
      RunUntil([] { return kxw::test::ReaderWindowCount() == 0; }, std::chrono::seconds(120)));
  EXPECT_EQ(tree.Messages(), "");
}

}  // namespace
