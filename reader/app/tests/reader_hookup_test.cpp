// The reader's frame with a real pack open, its rows joined: the tool bar's and the status
// strip's page turns, a rectangle clip saved as a bitmap in the clip folder, printing the
// display to a PDF file, and the messages for packs that cannot be shown. With
// PAGRIN_SCREENSHOT_DIR set, the whole window is saved there at fit and at click zoom, for a look.
#include "reader/app/reader_hookup.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "common/codepage.h"
#include "platform/com/com.h"
#include "platform/win/message_box.h"
#include "reader/app/image_button.h"
#include "reader/app/main_frame.h"
#include "reader/app/pagrin_view.h"
#include "reader/app/statu_ex.h"
#include "reader/app/tests/view_test_support.h"
#include "reader/app/tool_bar_logic.h"
#include "reader/app/tool_ex.h"
#include "reader/clip/cut_dialog.h"
#include "reader/document/pagrin_doc.h"
#include "reader/document/tests/pack_maker.h"
#include "reader/panels/desktop_open.h"
#include "reader/panels/first_gg.h"
#include "reader/spreads/tests/djvu_pack.h"
#include "tests/support/message_answerer.h"
#include "tests/support/test_folder.h"

namespace pagrin::test {
namespace {

using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;
namespace toolbar = pagrin::toolbar;

class HookupTest : public ::testing::Test {
 public:
  void SetUp() override {
    App();
    win::test::SetMessageAnswerer([this](const win::Message& message) {
      messages_.push_back(message.text);
      return win::MessageAnswer::kOk;
    });
    SetDesktopOpenerForTests([this](const QUrl& url) {
      opened_.push_back(url.toLocalFile().toStdString());
      return true;
    });
    // The first-run tips were all seen: no tip panel stops a turn or a zoom.
    WriteFile(reader_ / "RunINI.Dat", "AAAAAAAA");
    frame_.ToolBar()->SetTipsFile((reader_ / "RunINI.Dat").string());
    frame_.View()->SetAnimationDelay(0);
    frame_.show();
    frame_.View()->BeginWaiting();
    Pump(50);
  }
  void TearDown() override {
    SetDesktopOpenerForTests({});
    win::test::SetMessageAnswerer({});
  }
  // A pack of eight pages of 600 x 800 at zoom 200 (four spreads), loaded and at rest.
  void Open() {
    const std::string pack = WriteDjVuPack(downloads_ / "晨报2011-02-13A01.KXW",
                                           MakeDjVuPages(8, QSize(600, 800), sources_.path()), 200);
    ASSERT_TRUE(OpenAndLoad(doc_, pack));
    Settle(View());
  }
  CPagrinView& View() { return *frame_.View(); }
  CToolEx& Bar() { return *frame_.ToolBar(); }
  CStatuEx& Strip() { return *frame_.StatusStrip(); }
  int Current() { return doc_.State().CurrentSpreadIndex.load(); }
  void Press(int command) {
    QTest::mouseClick(Bar().Button(command), Qt::LeftButton);
    Settle(View());
  }
  void ExpectStripAt(int index) {
    EXPECT_EQ(Strip().Slider().index(), index);
    EXPECT_EQ(Strip().CurrentCounterText(), QString::fromUtf8("第 %1 版").arg(index + 1));
    EXPECT_EQ(Strip().CountCounterText(), QString::fromUtf8("共 4 版"));
  }

  TempFolder reader_;
  TempFolder downloads_;
  TempFolder sources_;
  CPagrinDoc doc_{reader_.path().string()};
  CMainFrame frame_{&doc_};
  std::vector<std::string> messages_;
  std::vector<std::string> opened_;
};

TEST_F(HookupTest, TheToolBarTurnsSpreadsAndTheStatusStripFollows) {
  // Waiting for a document: no navigation, empty counters.
  EXPECT_FALSE(Bar().Button(toolbar::kNext)->isEnabled());
  EXPECT_EQ(Strip().CurrentCounterText(), QString());

  Open();
  EXPECT_TRUE(Bar().Button(toolbar::kNext)->isEnabled());
  EXPECT_EQ(Strip().Slider().count(), 4);
  ExpectStripAt(0);

  Press(toolbar::kNext);
  EXPECT_EQ(Current(), 1);
  ExpectStripAt(1);
  Press(toolbar::kNext);
  EXPECT_EQ(Current(), 2);
  ExpectStripAt(2);
  Press(toolbar::kPrevious);
  EXPECT_EQ(Current(), 1);
  ExpectStripAt(1);
  Press(toolbar::kPrevious);
  Press(toolbar::kPrevious);  // before the first comes the last
  EXPECT_EQ(Current(), 3);
  ExpectStripAt(3);
  const int thumbAtLast = Strip().Slider().thumbX();
  Press(toolbar::kNext);  // past the last comes the first
  EXPECT_EQ(Current(), 0);
  ExpectStripAt(0);
  EXPECT_LT(Strip().Slider().thumbX(), thumbAtLast);

  // The zoom buttons reach the view too: one step up from the fit image is the maximum zoom
  // of this pack, one step down the fit image again.
  Press(toolbar::kZoomIn);
  EXPECT_NE(View().ZoomState(), 0);
  Press(toolbar::kZoomOut);
  EXPECT_EQ(View().ZoomState(), 0);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(HookupTest, ARectangleClipIsSavedAsABitmapInTheClipFolder) {
  ASSERT_EQ(com::RegisterLibrary(ADCTL_LIBRARY), com::S_OK);
  WriteFile(
      reader_ / "CutConfig.ini",
      kxw::ToGbk(
          "[MAIN]\r\nCaption=晨报 第1版\r\nCutFile=剪报.bmp\r\nCutOptions=AUTOOUT AUTOOPEN\r\n"));
  Open();
  const QImage fit = View().FitImage();

  // From the clipping menu: the view leaves its zoom and the mouse draws the rectangle.
  View().StepZoomIn();
  Bar().OnCommand(toolbar::kClipRectangle);
  EXPECT_EQ(View().ZoomState(), 0);
  ASSERT_TRUE(frame_.Hookup().IsClipping());
  QTest::mousePress(&View(), Qt::LeftButton, {}, QPoint(100, 50));
  QTest::mouseMove(&View(), QPoint(200, 150));
  EXPECT_NE(View().DisplayBuffer(), fit);  // the outline over the fit image
  QTest::mouseMove(&View(), QPoint(300, 250));
  QTest::mouseRelease(&View(), Qt::LeftButton, {}, QPoint(300, 250));
  Pump(50);

  // Releasing the button sent the clip to the panel: the reader is locked meanwhile.
  CCutDialog* panel = frame_.Hookup().Clip().Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(View().isEnabled());
  EXPECT_FALSE(Bar().Button(toolbar::kNext)->isEnabled());
  EXPECT_EQ(Strip().CurrentCounterText(), QString());

  panel->findChild<QPushButton*>(QStringLiteral("accept"))->click();
  ASSERT_TRUE(PumpUntil([&] { return !frame_.Hookup().IsClipping(); }));
  Pump(50);
  EXPECT_TRUE(View().isEnabled());
  EXPECT_TRUE(Bar().Button(toolbar::kNext)->isEnabled());
  ExpectStripAt(0);
  EXPECT_EQ(View().DisplayBuffer(), fit);

  // The rectangle at the maximum zoom, under a caption band of 20 pixels.
  const ClipCutResult& cut = frame_.Hookup().Clip().LastCut();
  ASSERT_EQ(cut.status, ClipCutStatus::kSaved);
  EXPECT_EQ(cut.path, (reader_ / "Clip" / "剪报.bmp").string());
  const QImage picture(QString::fromStdString(cut.path));
  ASSERT_FALSE(picture.isNull());
  const QSize maxZoom = View().MaxZoomImage().size();
  const int width = 200 * maxZoom.width() / doc_.State().ViewWidth;
  const int height = 200 * maxZoom.height() / doc_.State().ViewHeight;
  EXPECT_NEAR(picture.width(), width, 2);
  EXPECT_NEAR(picture.height(), height + 20, 2);
  EXPECT_EQ(opened_, std::vector<std::string>{cut.path});
  EXPECT_TRUE(messages_.empty());
}

TEST_F(HookupTest, PrintingTheDisplayToAPdfFileGivesOnePage) {
  Open();
  const std::string file = (downloads_ / "display.pdf").string();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(file));
  ASSERT_TRUE(frame_.Hookup().Print(printer));
  const QString pdf = QString::fromLatin1(ReadFile(file));
  ASSERT_TRUE(pdf.startsWith(QStringLiteral("%PDF")));
  EXPECT_EQ(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), 1);
}

TEST_F(HookupTest, TheWholeWindowShowsThePackAtFitAndAtClickZoom) {
  Open();
  const QImage fitShot = frame_.grab().toImage();
  EXPECT_GT(PageShare(Screenshot(View())), 0.3);

  const PageLayout& left = doc_.State().CurrentSpread->pages[0].fit;
  QTest::mouseClick(&View(), Qt::LeftButton, {},
                    QPoint(left.fitX + left.fitWidth / 2, left.fitY + left.fitHeight / 2));
  Settle(View());
  ASSERT_EQ(View().ZoomState(), 1);
  const QImage zoomShot = frame_.grab().toImage();
  EXPECT_GT(PageShare(Screenshot(View())), 0.9);

  if (const char* folder = std::getenv("PAGRIN_SCREENSHOT_DIR")) {
    EXPECT_TRUE(fitShot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/pagrin_fit.png")));
    EXPECT_TRUE(zoomShot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/pagrin_zoom.png")));
  }
}

// The frame starts in full screen; leaving it gives the window its rectangle back, and the
// spread shown is fitted to the smaller view: both pages whole, nothing cut off.
TEST_F(HookupTest, LeavingFullScreenFitsTheSpreadToTheSmallerView) {
  ASSERT_TRUE(Bar().IsFullScreen());
  Open();
  const QSize fullScreenView = View().size();
  Bar().ToggleFullScreen();
  ASSERT_TRUE(PumpUntil([&] { return View().size() != fullScreenView; }));
  ASSERT_TRUE(PumpUntil(
      [&] { return doc_.State().ViewWidth == View().width() && doc_.State().CurrentSpread; }));
  Settle(View());
  const QSize view = View().size();
  EXPECT_EQ(doc_.State().ViewHeight, view.height() - CPagrinView::kBottomRoom);
  const QImage shown = Screenshot(View());
  for (int side = 0; side < 2; ++side) {
    const PageLayout& fit = doc_.State().CurrentSpread->pages[side].fit;
    EXPECT_LE(fit.fitX + fit.fitWidth, view.width()) << side;
    EXPECT_LE(fit.fitY + fit.fitHeight, view.height()) << side;
    // The band across the middle of each page is shown up to the page's outer edge.
    const int outer = side == 0 ? fit.fitX + 3 : fit.fitX + fit.fitWidth - 4;
    EXPECT_TRUE(ShowsPage(shown.pixel(outer, fit.fitY + fit.fitHeight / 2), side)) << side;
  }
}

// The document reports a pack it cannot show; the frame's view tells the user in the
// reader's own words.
TEST_F(HookupTest, APackThatCannotBeShownIsToldInTheReadersMessage) {
  std::vector<win::Message> shown;
  win::test::SetMessageAnswerer([&](const win::Message& message) {
    shown.push_back(message);
    return win::MessageAnswer::kOk;
  });
  const std::string pack = MakeInsidePack(downloads_ / "Index.KXW", {60000, 800});
  kxw::PackHeader header = ReadHeader(pack);
  std::strcpy(header.idText, "Other");
  WriteHeader(pack, header);
  doc_.OnOpenDocument(pack);
  for (int i = 0; i < 5 && doc_.IsPolling(); ++i) doc_.BufferingTimerProc();
  const std::string gone = (downloads_ / "Gone.KXW").string();
  EXPECT_FALSE(doc_.LoadDocument(gone));

  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "文件格式不正确,请到 www.kxwsoft.com 网站上获取最新软件版本打开此文件");
  EXPECT_EQ(shown[1].text, "文件不能读取,打开文档失败!  " + gone);
  for (const win::Message& message : shown) {
    EXPECT_EQ(message.title, "Tessaly");
    EXPECT_EQ(message.icon, win::MessageIcon::kInformation);
    EXPECT_EQ(message.buttons, win::MessageButtons::kOk);
  }
}

// The new-document command closes the document: the wait panel offers no way back to a
// reading that is gone, and the status strip shows no counters without numbers.
TEST_F(HookupTest, AfterTheNewDocumentCommandNothingOffersAReturnOrShowsEmptyCounters) {
  const auto closeButton = [&] {
    const FirstGG* panel = View().WaitPanels().Panel();
    return panel ? panel->findChild<QPushButton*>(QStringLiteral("closeButton")) : nullptr;
  };
  // A start without a path: nothing to return to either.
  ASSERT_NE(closeButton(), nullptr);
  EXPECT_FALSE(closeButton()->isVisible());
  EXPECT_EQ(Strip().CurrentCounterText(), QString());
  EXPECT_EQ(Strip().CountCounterText(), QString());

  Open();
  ExpectStripAt(0);
  for (QShortcut* shortcut : frame_.findChildren<QShortcut*>())
    if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_N)) emit shortcut->activated();
  Pump(50);
  ASSERT_NE(closeButton(), nullptr);
  EXPECT_FALSE(closeButton()->isVisible());
  EXPECT_EQ(Strip().CurrentCounterText(), QString());
  EXPECT_EQ(Strip().CountCounterText(), QString());

  // A pack on its way: the panel may be closed to look at the reader meanwhile.
  const std::string pack = WriteDjVuPack(downloads_ / "晨报2011-02-14A01.KXW",
                                         MakeDjVuPages(2, QSize(600, 800), sources_.path()), 200);
  doc_.OnOpenDocument(pack);
  View().BeginWaiting();  // as the application does at its start, with the path given
  ASSERT_NE(closeButton(), nullptr);
  EXPECT_TRUE(closeButton()->isVisible());
  // A document of one spread shows its counters without numbers.
  ASSERT_TRUE(PumpUntil([&] { return doc_.State().DocumentLoaded; }));
  Settle(View());
  EXPECT_EQ(Strip().CurrentCounterText(), QString::fromUtf8("第   版"));
  EXPECT_EQ(Strip().CountCounterText(), QString::fromUtf8("共   版"));
}

}  // namespace
}  // namespace pagrin::test
