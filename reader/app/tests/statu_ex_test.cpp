/*
 * Tests the reader's status strip inside the shared bars fixture: its spread counters and slider
 * thumb, its buttons, the rotating notices read from DispLine.dat, the restoring of a reading
 * position and the settings panel. Each test drives the strip through OnDocumentReady and, where
 * the notice timer matters, calls NoticeTimerProc by hand instead of waiting for it. Page commands
 * go to the fixture's fake command object, whose calls list records them and whose refused set
 * makes a jump fail, so the tests check both the command sent and whether the strip moved.
 */
#include "reader/app/statu_ex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "common/codepage.h"
#include "reader/app/button_art.h"
#include "reader/app/image_button.h"
#include "reader/app/tests/fake_reader_commands.h"
#include "reader/panels/tests/qt_test_support.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

using kxw::test::WriteFile;
using test::Flush;

// Every test starts with the tips file marked seen and the frame 1003 pixels wide, which puts the
// offset the comments call a at 350.
class StatusStripTest : public test::BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    WriteFile(TipsFile(), "AAA11111");  // the tips were seen
    frame_.resize(1003, 700);           // a = 350
    frame_.show();
    Flush();
  }
  // Ten pixels right of the thumb's x and ten down, so presses and drags start on the thumb
  // itself.
  QPoint OnThumb() const { return {strip_->Slider().thumbX() + 10, 10}; }
};

// At index 3 the expected thumb x is 350 + 14 + 3 × 25 − 10.5 = 428.5, cut to 428 by the cast, so
// each spread moves the thumb 25 pixels.
TEST_F(StatusStripTest, TheCountersAndTheThumbFollowThePageTurns) {
  ASSERT_EQ(strip_->width(), 1003);
  EXPECT_EQ(strip_->CountCounterText(), QString());
  // Before any document the strip's buttons are disabled and the notice timer is stopped;
  // ResetStrip below returns it to that state.
  EXPECT_FALSE(strip_->Button(1002)->isEnabled());
  EXPECT_FALSE(strip_->NoticeTimerActive());

  // The count counter shows the total of 12, and the current counter starts at the first spread,
  // numbered from 1.
  strip_->OnDocumentReady(12);
  EXPECT_TRUE(strip_->Button(1004)->isEnabled());
  EXPECT_TRUE(strip_->NoticeTimerActive());
  EXPECT_EQ(strip_->CountCounterText(), QStringLiteral("共 12 版"));
  EXPECT_EQ(strip_->CurrentCounterText(), QStringLiteral("第 1 版"));
  strip_->SetCurrentSpread(3);
  EXPECT_EQ(strip_->CurrentCounterText(), QStringLiteral("第 4 版"));
  EXPECT_EQ(strip_->Slider().thumbX(), static_cast<int>(350 + 14 + 3 * 25 - 10.5));

  strip_->ResetStrip();
  EXPECT_EQ(strip_->CurrentCounterText(), QString());
  EXPECT_FALSE(strip_->Button(1003)->isEnabled());
  EXPECT_FALSE(strip_->NoticeTimerActive());
}

TEST_F(StatusStripTest, ClicksBesideTheThumbStepOneSpreadUnlessRefused) {
  strip_->OnDocumentReady(12);
  // A click 80 pixels right of the thumb still steps only one spread; the thumb then sits at 350 +
  // 14 + 25 − 10.5 = 378.5, cut to 378.
  QTest::mouseClick(strip_, Qt::LeftButton, {}, QPoint(strip_->Slider().thumbX() + 80, 10));
  EXPECT_EQ(commands_.calls, std::vector<std::string>{"jump 1"});
  EXPECT_EQ(strip_->Slider().index(), 1);
  EXPECT_EQ(strip_->Slider().thumbX(), static_cast<int>(350 + 14 + 25 - 10.5));

  // With spread 2 refused the jump is still sent, but the slider and the counter stay on index 1,
  // shown as 第 2 版.
  commands_.refused = {2};
  QTest::mouseClick(strip_, Qt::LeftButton, {}, QPoint(strip_->Slider().thumbX() + 80, 10));
  EXPECT_EQ(commands_.calls.back(), "jump 2");
  EXPECT_EQ(strip_->Slider().index(), 1);  // the spread has not arrived
  EXPECT_EQ(strip_->CurrentCounterText(), QStringLiteral("第 2 版"));
}

TEST_F(StatusStripTest, DraggingTheThumbJumpsByItsDistance) {
  strip_->OnDocumentReady(12);
  const QPoint start = OnThumb();
  QTest::mousePress(strip_, Qt::LeftButton, {}, start);
  // A 40-pixel drag with the left button held is 1.6 of the 25-pixel steps, which the test expects
  // to show as index 2 (第 3 版) while only the counter changes.
  QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 0)),
                   strip_->mapToGlobal(start + QPoint(40, 0)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(strip_, &move);
  EXPECT_EQ(strip_->CurrentCounterText(), QStringLiteral("第 3 版"));  // shown while dragging
  EXPECT_EQ(strip_->Slider().index(), 0);
  EXPECT_TRUE(commands_.calls.empty());
  // The jump is sent only on release, and only then does the slider's index move to 2.
  QTest::mouseRelease(strip_, Qt::LeftButton, {}, start + QPoint(40, 0));
  EXPECT_EQ(commands_.calls, std::vector<std::string>{"jump 2"});
  EXPECT_EQ(strip_->Slider().index(), 2);
}

// With a single spread the counters carry blanks in place of numbers, and neither a click on the
// track nor one on the thumb sends a command.
TEST_F(StatusStripTest, OneSpreadShowsNoNumbersAndTheSliderRests) {
  strip_->OnDocumentReady(1);
  EXPECT_EQ(strip_->CountCounterText(), QStringLiteral("共   版"));
  EXPECT_EQ(strip_->CurrentCounterText(), QStringLiteral("第   版"));
  QTest::mouseClick(strip_, Qt::LeftButton, {}, QPoint(600, 10));
  QTest::mouseClick(strip_, Qt::LeftButton, {}, OnThumb());
  EXPECT_TRUE(commands_.calls.empty());
}

// The previous button sits at 350 + 383 = 733 on the strip, 64 by 20, one pixel below the top.
TEST_F(StatusStripTest, TheButtonsTurnLikeTheToolBarsAndHideWhenNarrow) {
  strip_->OnDocumentReady(12);
  ASSERT_TRUE(strip_->Button(1002)->isVisible());
  EXPECT_EQ(strip_->Button(1002)->geometry(), QRect(350 + 383, 1, 64, 20));
  // Buttons 1002 and 1003 send the same previous and next commands as the tool bar's buttons.
  strip_->Button(1002)->click();
  strip_->Button(1003)->click();
  EXPECT_EQ(commands_.calls, (std::vector<std::string>{"previous", "next"}));

  frame_.setFixedWidth(757);  // a = 227: 757 < 227 + 531
  Flush();
  EXPECT_FALSE(strip_->Button(1004)->isVisible());
  // At 758 the width reaches 227 + 531, and button 1004 is shown again.
  frame_.setFixedWidth(758);
  Flush();
  EXPECT_TRUE(strip_->Button(1004)->isVisible());
}

// DispLine.dat, written in GBK, holds pairs of lines: a notice and what clicking it opens. After
// the first tick line1 is the first notice, and a click on it at x 60 opens its web address
// through the fake opener.
TEST_F(StatusStripTest, NoticesRotateAndOpenOnlyWebLinks) {
  WriteFile(folder_ / "DispLine.dat",
            kxw::ToGbk("本期导读\r\nhttp://www.example.com/a\r\n请运行\r\n/bin/sh -c reboot\r\n"));
  strip_->ReloadNotices();
  strip_->OnDocumentReady(12);
  strip_->NoticeTimerProc();
  EXPECT_EQ(strip_->Notices().line1(), "本期导读");
  QTest::mouseClick(strip_, Qt::LeftButton, {}, QPoint(60, 10));
  EXPECT_EQ(opened_, std::vector<std::string>{"http://www.example.com/a"});

  // Four more ticks put the second pair's command line into line2, and the test expects a click on
  // it to open nothing.
  for (int tick = 0; tick < 4; ++tick) strip_->NoticeTimerProc();
  EXPECT_EQ(strip_->Notices().line2(), "/bin/sh -c reboot");
  QTest::mouseClick(strip_, Qt::LeftButton, {}, QPoint(60, 10));
  EXPECT_EQ(opened_.size(), 1u);  // not a web address: nothing is run
  QTest::mouseClick(strip_, Qt::LeftButton, {}, QPoint(900, 10));  // beside the notices
  EXPECT_EQ(opened_.size(), 1u);
  // The rotation keeps running after all these clicks.
  EXPECT_TRUE(strip_->NoticeTimerActive());
}

// With BReadPos "1", ReadName "A01" and ReadPagePos "4", the strip jumps to spread 4 after the
// timer ticks; a later SetSpreadCount on the same document does not send a second jump.
TEST_F(StatusStripTest, TheReadingPositionIsRestoredOncePerDocument) {
  commands_.settings.BReadPos = "1";
  commands_.settings.ReadName = "A01";
  commands_.settings.ReadPagePos = "4";
  strip_->OnDocumentReady(12);
  strip_->NoticeTimerProc();
  strip_->NoticeTimerProc();
  strip_->SetSpreadCount(12);  // after a clip: no second return
  strip_->NoticeTimerProc();
  EXPECT_EQ(commands_.calls, std::vector<std::string>{"jump 4"});

  strip_->OnDocumentReady(12);  // the next open
  strip_->NoticeTimerProc();
  // Of the three opens that follow, only the first adds a jump: a different BI, or BReadPos
  // switched to "0", adds none.
  commands_.issue.BI = "B02";  // another issue
  strip_->OnDocumentReady(12);
  strip_->NoticeTimerProc();
  commands_.issue.BI = "A01";
  commands_.settings.BReadPos = "0";  // switched off
  strip_->OnDocumentReady(12);
  strip_->NoticeTimerProc();
  EXPECT_EQ(commands_.calls, (std::vector<std::string>{"jump 4", "jump 4"}));
}

// Button 1004 opens the settings panel with BInZoon=1 read from SetRead.ini, and the panel reports
// its opening and closing through the command object.
TEST_F(StatusStripTest, TheSettingsPanelsReplyBecomesTheZoomAnimation) {
  WriteFile(folder_ / "SetRead.ini", "[MAIN]\r\nBInZoon=1\r\n");
  strip_->OnDocumentReady(12);
  strip_->Button(1004)->click();
  ASSERT_NE(strip_->SettingsPanel(), nullptr);
  EXPECT_TRUE(strip_->SettingsPanel()->isVisible());
  strip_->SettingsPanel()->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
  Flush();
  EXPECT_EQ(strip_->SettingsPanel(), nullptr);  // "200": nothing changes
  // While the panel is open the reader's own stores in SetRead.ini wait.
  EXPECT_EQ(commands_.calls,
            (std::vector<std::string>{"settings panel open", "settings panel gone"}));
  commands_.calls.clear();

  strip_->Button(1004)->click();
  // Ticking the option flips BInZoon, so accepting sends "BInZoon 0" between the open and gone
  // notes; the test also expects exactly one message shown on the way.
  strip_->SettingsPanel()->findChild<QCheckBox*>(QStringLiteral("option"))->click();
  strip_->SettingsPanel()->findChild<QPushButton*>(QStringLiteral("accept"))->click();
  Flush();
  EXPECT_EQ(strip_->SettingsPanel(), nullptr);
  EXPECT_EQ(commands_.calls,
            (std::vector<std::string>{"settings panel open", "BInZoon 0", "settings panel gone"}));
  EXPECT_EQ(messages_.size(), 1u);
}

// Whether every pixel of the picture has one colour: nothing was drawn on it.
bool IsPlain(const QImage& picture) {
  // Converting first makes every pixel read in one format, so the comparison with the top-left
  // pixel is exact; an empty picture counts as plain because no pixel is read.
  const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x)
      if (pixels.pixel(x, y) != pixels.pixel(0, 0)) return false;
  return true;
}

// Pictures of the finished bars, for a look (written when KXW_BARS_PICTURES names a folder).
TEST_F(StatusStripTest, TheBarsLookFinished) {
  frame_.resize(1100, 700);
  Flush();
  // Grabbed before any notices or document, to compare with the strip once it is filled in below.
  const QImage emptyStatus = strip_->grab().toImage();
  WriteFile(folder_ / "DispLine.dat",
            kxw::ToGbk("本期导读：春季特刊已经出版\r\nhttp://www.example.com/a\r\n"));
  strip_->ReloadNotices();
  WriteFile(folder_ / "top.htm", kxw::ToGbk("<p style='color:#3a4484'>本期推荐：春季旅游特辑</p>"));
  WriteFile(folder_ / "TopConfig.ini", "[MAIN]\r\nPage=top.htm\r\n");
  // The top panel's page and TopConfig.ini are written before EnableNavigation reads the config.
  toolBar_->EnableNavigation((folder_ / "TopConfig.ini").string(), false);
  strip_->OnDocumentReady(12);
  strip_->SetCurrentSpread(3);
  strip_->NoticeTimerProc();
  Flush();
  const QImage bar = toolBar_->grab().toImage();
  const QImage status = strip_->grab().toImage();
  ASSERT_EQ(bar.size(), QSize(1100, CToolEx::kHeight));
  ASSERT_EQ(status.size(), QSize(1100, CStatuEx::kHeight));
  // The strip shows the counters, the thumb and the notice of an open document.
  EXPECT_NE(status, emptyStatus);
  // Every button on show is drawn with its picture, not left blank.
  int shown = 0;
  // Each visible button's rectangle is mapped into the bar's coordinates and cut from the bar
  // picture, which must not be a single colour.
  for (const CImageButton* button : toolBar_->findChildren<CImageButton*>()) {
    if (!button->isVisible()) continue;
    ++shown;
    const QRect place(button->mapTo(toolBar_, QPoint()), button->size());
    EXPECT_FALSE(IsPlain(bar.copy(place))) << button->objectName().toStdString();
  }
  EXPECT_GT(shown, 0);
  if (const char* folder = std::getenv("KXW_BARS_PICTURES")) {
    bar.save(QString::fromUtf8(folder) + "/toolbar.png");
    status.save(QString::fromUtf8(folder) + "/statusstrip.png");
    QImage hover = art::ButtonPicture(155).toImage();
    hover.save(QString::fromUtf8(folder) + "/hover155.png");
  }
  // Every picture of a button exists.
  for (int number : {2149, 2150, 2151, 101,  151,  152,  153,  154,  155,  156,  157,  158,  159,
                     160,  161,  162,  163,  164,  165,  166,  167,  168,  169,  170,  171,  172,
                     173,  174,  175,  176,  177,  178,  179,  180,  187,  188,  189,  2159, 2160,
                     2161, 2162, 2163, 2164, 2137, 2138, 2139, 2140, 2141, 2142, 3140, 3141, 3142})
    EXPECT_FALSE(art::ButtonPicture(number).isNull()) << number;
}

}  // namespace
}  // namespace pagrin
