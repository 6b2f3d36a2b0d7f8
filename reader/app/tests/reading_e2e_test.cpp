// Reading a pack that is still downloading, end to end: the reader's frame with its real
// document, view and spread workers, started on a pack that Listrel wrote and that grows on
// disk as an HTTP download does.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "platform/win/message_box.h"
#include "reader/app/main_frame.h"
#include "reader/app/pagrin_view.h"
#include "reader/app/tests/view_test_support.h"
#include "reader/document/pagrin_doc.h"
#include "reader/document/readiness.h"
#include "reader/document/tests/pack_maker.h"
#include "reader/panels/first_gg.h"
#include "reader/spreads/tests/djvu_pack.h"
#include "tests/support/message_answerer.h"
#include "tests/support/test_folder.h"

namespace pagrin::test {
namespace {

using kxw::test::TempFolder;

QString PanelText(CPagrinView& view) {
  FirstGG* panel = view.WaitPanels().Panel();
  return panel ? panel->findChild<QLabel*>(QStringLiteral("progressLine"))->text() : QString();
}

TEST(ReadingEndToEndTest, APackIsReadWhileItDownloads) {
  App();
  win::test::SetMessageAnswerer([](const win::Message&) { return win::MessageAnswer::kOk; });
  TempFolder reader, sources, downloads;
  // Pages of 1200 x 1600 pixels: two of them outweigh the room a pack needs past its first
  // two pages, so the second spread arrives after the document opened.
  const std::string source = WriteDjVuPack(
      sources / "source.KXW", MakeDjVuPages(6, QSize(1200, 1600), sources.path()), 300);
  const std::string pack = (downloads / "晨报2011-02-13A01.KXW").string();
  GrowingDownload download(source, pack, 16384);
  download.Next();

  // Started on the pack before it is ready, as the reader's start-up does.
  CPagrinDoc document(reader.path().string());
  CMainFrame frame(&document);
  CPagrinView& view = *frame.View();
  ASSERT_TRUE(frame.OpenInDocument(pack));
  frame.show();
  view.BeginWaiting();
  Pump(300);
  ASSERT_NE(view.WaitPanels().Panel(), nullptr);
  EXPECT_EQ(view.WaitPanels().Panel()->mode(), FirstGG::kWaiting);
  EXPECT_FALSE(view.isEnabled());

  // The download goes on until the pack can be opened, then waits.
  while (!CheckPackReadiness(pack, downloads.path().string()).ready) ASSERT_TRUE(download.Next());
  ASSERT_TRUE(PumpUntil([&] { return document.State().DocumentLoaded; }));
  Settle(view);
  EXPECT_EQ(view.WaitPanels().Panel(), nullptr);
  EXPECT_TRUE(view.isEnabled());

  // The first spread is on screen.
  const QImage first = Screenshot(view);
  first.save(QString::fromStdString((downloads / "first-spread.png").string()));
  EXPECT_GT(PageShare(first), 0.5);
  const PageLayout& left = document.State().CurrentSpread->pages[0].fit;
  EXPECT_TRUE(
      ShowsPage(first.pixel(left.fitX + left.fitWidth / 2, left.fitY + left.fitHeight / 2), 0));

  // The next spread has not arrived: the tool bar's next button is refused with the message.
  ASSERT_FALSE(document.IsSpreadDownloaded(1));
  const int middle = document.State().ViewWidth / 2;
  view.OnRightButtonDown(QPoint(middle + 100, 100));
  EXPECT_EQ(document.State().CurrentSpreadIndex.load(), 0);
  ASSERT_NE(view.WaitPanels().Panel(), nullptr);
  EXPECT_EQ(view.WaitPanels().Panel()->mode(), FirstGG::kMessage);
  EXPECT_EQ(PanelText(view), QString::fromUtf8("第 2 版数据还没有下载完成，请稍候再试！   "));

  // Page Up on the first spread would go to the last one, which has not arrived either.
  QTest::keyClick(&view, Qt::Key_PageUp);
  EXPECT_EQ(document.State().CurrentSpreadIndex.load(), 0);
  EXPECT_EQ(PanelText(view), QString::fromUtf8("第 3 版数据还没有下载完成，请稍候再试！   "));

  // Once it has arrived, the turn works.
  while (download.Next()) {
  }
  QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(middle + 100, 100));
  EXPECT_EQ(document.State().CurrentSpreadIndex.load(), 1);
  Settle(view);
  const QImage second = Screenshot(view);
  second.save(QString::fromStdString((downloads / "second-spread.png").string()));
  const PageLayout& secondLeft = document.State().CurrentSpread->pages[0].fit;
  EXPECT_TRUE(ShowsPage(second.pixel(secondLeft.fitX + secondLeft.fitWidth / 2,
                                     secondLeft.fitY + secondLeft.fitHeight / 2),
                        2));
  EXPECT_LE(view.Scheduler()->PeakWorkers(), 2);

  frame.close();
  EXPECT_EQ(view.Scheduler()->LiveWorkers(), 0);
  win::test::SetMessageAnswerer({});
}

}  // namespace
}  // namespace pagrin::test
