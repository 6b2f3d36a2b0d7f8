#include "reader/clip/clip_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "common/codepage.h"
#include "platform/com/com.h"
#include "reader/clip/clip_file.h"
#include "reader/panels/tests/qt_test_support.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

using kxw::test::TempFolder;
using kxw::test::WriteFile;
using test::Flush;

const QSize kView(1000, 700);
const QSize kMaxZoom(2000, 1400);
const QColor kBackground(247, 243, 247);

// Red and green repeat every 256 pixels, and blue changes with each 256-wide column, so points in
// different blocks still differ.
QImage Pattern(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16));
  return image;
}

// The reading view as far as clipping sees it: it forwards the panel's commands to its
// session, and its tool bar's clip button sends the clip.
class FakeView : public QWidget, public ClipHost {
 public:
  // The clip folder is derived from the SetRead.ini path. The tests expect it to be the Clip
  // folder beside it. The maximum-zoom size is twice the view, so view points double on the
  // picture.
  explicit FakeView(const std::string& folder) : session(this, *this) {
    context.cutConfig = folder + "/CutConfig.ini";
    context.clipFolder = ClipFolder(folder + "/SetRead.ini");
    context.bn = "晨报";
    context.bd = "2011-02-13";
    context.spreadIndex = 3;
    context.viewSize = kView;
    context.maxZoomSize = kMaxZoom;
    context.background = kBackground;
    resize(kView);
  }

  QImage ClipFitImage() override { return fit; }
  // Clearing maxZoomReady makes the view report that the maximum-zoom image is not there yet.
  QImage ClipMaxZoomImage() override { return maxZoomReady ? maxZoom : QImage(); }
  void ShowClipDisplay(const QImage& image) override { display = image; }
  void EndClipDisplay() override { display = fit; }
  // Disabling the widget shows whether the view is kept unusable while the panel is open.
  void LockForClipPanel(bool on) override {
    locked = on;
    setEnabled(!on);
  }
  void PressClipButton() override { session.SendToPanel(context); }
  void ReopenClipMenu() override { ++menuReopened; }

  QImage fit = Pattern(kView);
  QImage maxZoom = Pattern(kMaxZoom);
  bool maxZoomReady = true;
  QImage display;
  bool locked = false;
  int menuReopened = 0;
  ClipContext context;
  ClipSession session;

 protected:
  // A nonzero SysCommandCode marks a command from the panel. It goes to the session, and every
  // other event gets Qt's usual handling.
  bool event(QEvent* event) override {
    if (const int code = SysCommandCode(event)) {
      session.HandleSysCommand(code, context);
      return true;
    }
    return QWidget::event(event);
  }
};

class ClipSessionTest : public test::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    // The control's library is registered before each test, so the panel can create the control.
    ASSERT_EQ(com::RegisterLibrary(ADCTL_LIBRARY), com::S_OK);
    view_.show();
  }
  void Options(const std::string& options) {
    // The config is written in GBK. CutFile carries a folder path with "..", and only its last
    // component, 剪报.bmp, is expected in the clip folder.
    WriteFile(
        folder_ / "CutConfig.ini",
        kxw::ToGbk("[MAIN]\r\nCaption=晨报 第4版\r\nCutFile=C:\\KXW\\..\\剪报.bmp\r\nCutOptions=" +
                   options + "\r\n"));
  }
  void Draw(ClipShape shape, std::vector<QPoint> points) {
    view_.session.Start(shape);
    view_.session.MouseDown(points.front());
    // The last point is sent both as a move and as the release, the way a real drag ends.
    for (std::size_t i = 1; i < points.size(); ++i) view_.session.MouseMove(points[i], kView);
    view_.session.MouseUp(points.back(), kView);
  }
  void Press(const char* button) {
    // Buttons are found by object name. Flush delivers the commands the click posts, including the
    // picture request that comes before done.
    view_.session.Panel()->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    Flush();
  }

  TempFolder folder_;
  FakeView view_{folder_.path().string()};
};

TEST_F(ClipSessionTest, ARectangleEndsAsABitmapOfTheMaximumZoomImage) {
  Options("AUTOOUT AUTOOPEN");
  Draw(ClipShape::kRectangle, {{100, 50}, {200, 200}, {300, 250}});
  // The overlay showed the outline; releasing the button sent it to the panel.
  EXPECT_NE(view_.display.pixel(100, 150), view_.fit.pixel(100, 150));
  ASSERT_NE(view_.session.Panel(), nullptr);
  EXPECT_TRUE(view_.locked);
  EXPECT_FALSE(view_.isEnabled());

  Press("accept");  // the control asks for the picture, the view hands it over, the clip is done
  EXPECT_FALSE(view_.session.IsClipping());
  EXPECT_FALSE(view_.locked);
  EXPECT_EQ(view_.session.Panel(), nullptr);
  EXPECT_EQ(view_.display, view_.fit);

  const ClipCutResult& cut = view_.session.LastCut();
  ASSERT_EQ(cut.status, ClipCutStatus::kSaved);
  EXPECT_EQ(cut.path, (folder_ / "Clip" / "剪报.bmp").string());
  const QImage picture(QString::fromStdString(cut.path));
  // The view rectangle (100, 50) to (300, 250) doubles to (200, 100) to (600, 500). That gives 400
  // x 400 pixels, plus the 20-pixel band that AUTOOUT adds.
  ASSERT_EQ(picture.size(), QSize(400, 400 + 20));  // the view's rectangle at twice the size
  EXPECT_EQ(picture.pixel(0, 20), view_.maxZoom.pixel(200, 100));
  EXPECT_EQ(picture.pixel(399, 419), view_.maxZoom.pixel(599, 499));
  EXPECT_EQ(opened_, std::vector<std::string>{FileUrl(cut.path)});
  // The repeat flag stays at its default "1", so the clipping menu is reopened exactly once.
  EXPECT_EQ(view_.menuReopened, 1);  // the repeat flag is set
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ClipSessionTest, AnOutlineKeepsOnlyItsInside) {
  Options("");
  Draw(ClipShape::kOutline, {{100, 100}, {300, 100}, {100, 300}});
  ASSERT_NE(view_.session.Panel(), nullptr);
  // Without the repeat flag the menu stays closed after the clip.
  view_.session.Panel()->findChild<QCheckBox*>(QStringLiteral("option"))->click();
  Flush();
  EXPECT_FALSE(view_.session.AutoSend());
  Press("accept");

  const ClipCutResult& cut = view_.session.LastCut();
  ASSERT_EQ(cut.status, ClipCutStatus::kSaved);
  const QImage picture(QString::fromStdString(cut.path));
  ASSERT_EQ(picture.size(), QSize(400, 400));
  EXPECT_EQ(picture.pixel(20, 20), view_.maxZoom.pixel(220, 220));
  // Picture pixel (390, 390) is view point (295, 295), outside the triangle, so it takes the
  // context's background.
  EXPECT_EQ(picture.pixel(390, 390), kBackground.rgb());
  EXPECT_FALSE(cut.opened);
  EXPECT_EQ(view_.menuReopened, 0);
}

// The clipping panel shows the region being clipped, cut from the fit image, and names the
// clip in words.
TEST_F(ClipSessionTest, ThePanelShowsTheClippedPicture) {
  Options("AUTOOUT");
  Draw(ClipShape::kRectangle, {{100, 50}, {300, 250}});
  ASSERT_NE(view_.session.Panel(), nullptr);
  auto* picture = view_.session.Panel()->findChild<QLabel*>(QStringLiteral("picture"));
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->isVisible());
  const QImage shown = picture->pixmap().toImage();
  ASSERT_FALSE(shown.isNull());
  // The drawn region is 200 x 200, so a square preview shows that proportions are kept.
  EXPECT_EQ(shown.width(), shown.height());  // the square region, kept square
  // The line names the paper, the date and the one-based spread number. spreadIndex 3 appears as
  // 第4版.
  EXPECT_EQ(view_.session.Panel()->findChild<QLabel*>(QStringLiteral("line"))->text(),
            QStringLiteral("晨报 2011-02-13 第4版"));
  Press("cancel");
}

// The repeat box that the user unticked stays unticked for the next clip, and the reader's
// flag follows it: the clipping menu does not come back.
TEST_F(ClipSessionTest, TheRepeatFlagFollowsTheBoxFromClipToClip) {
  Options("");
  Draw(ClipShape::kRectangle, {{100, 50}, {300, 250}});
  auto* box = view_.session.Panel()->findChild<QCheckBox*>(QStringLiteral("option"));
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(view_.session.AutoSend());
  box->click();
  Flush();
  Press("accept");
  EXPECT_EQ(view_.menuReopened, 0);

  view_.session.Start(ClipShape::kRectangle);
  view_.session.MouseDown({100, 50});
  view_.session.MouseUp({300, 250}, kView);
  view_.session.SendToPanel(view_.context);  // the tool bar's clip button
  ASSERT_NE(view_.session.Panel(), nullptr);
  Flush();
  // The box comes back unticked for the second clip, because the session carries the last repeat
  // flag over.
  EXPECT_FALSE(view_.session.Panel()->findChild<QCheckBox*>(QStringLiteral("option"))->isChecked());
  EXPECT_FALSE(view_.session.AutoSend());
  Press("accept");
  EXPECT_EQ(view_.menuReopened, 0);
}

TEST_F(ClipSessionTest, WithoutItsImageTheClipStaysOpenForAnotherTry) {
  Options("");
  Draw(ClipShape::kRectangle, {{100, 50}, {300, 250}});
  view_.maxZoomReady = false;
  Press("accept");
  // Without the image the clip cannot be cut. The message is shown, and the session stays clipping
  // and locked so the user can accept again.
  EXPECT_EQ(messages_, std::vector<std::string>{kClipImageNotReady});
  EXPECT_TRUE(view_.session.IsClipping());
  EXPECT_TRUE(view_.locked);

  view_.maxZoomReady = true;
  Press("accept");
  EXPECT_EQ(view_.session.LastCut().status, ClipCutStatus::kSaved);
  EXPECT_FALSE(view_.locked);
}

TEST_F(ClipSessionTest, CancellingOrClosingThePanelGivesTheReaderBack) {
  Options("");
  Draw(ClipShape::kRectangle, {{100, 50}, {300, 250}});
  Press("cancel");
  EXPECT_FALSE(view_.session.IsClipping());
  EXPECT_FALSE(view_.locked);
  // Cancelling writes nothing, and LastCut records kNotWritten.
  EXPECT_EQ(view_.session.LastCut().status, ClipCutStatus::kNotWritten);

  Draw(ClipShape::kOutline, {{100, 50}, {300, 250}, {50, 250}});
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Enter closes the panel before the control has reported done or cancelled. The panel then posts
  // cancelled itself, which ends the clip and enables the view.
  QApplication::sendEvent(view_.session.Panel(), &enter);
  Flush();
  EXPECT_EQ(view_.session.Panel(), nullptr);
  EXPECT_FALSE(view_.session.IsClipping());
  EXPECT_FALSE(view_.locked);
  EXPECT_TRUE(view_.isEnabled());

  // Another document starting while a clip is open ends it the same way.
  Draw(ClipShape::kRectangle, {{100, 50}, {300, 250}});
  // Cancel is the path the view takes when another document starts loading. It ends the clip and
  // closes the panel.
  view_.session.Cancel();
  Flush();
  EXPECT_FALSE(view_.locked);
  EXPECT_EQ(view_.session.Panel(), nullptr);
}

TEST_F(ClipSessionTest, OutsideClippingTheMouseAndTheSendDoNothing) {
  view_.session.MouseDown({10, 10});
  view_.session.MouseUp({50, 50}, kView);
  view_.session.SendToPanel(view_.context);
  EXPECT_EQ(view_.session.Panel(), nullptr);
  EXPECT_FALSE(view_.locked);
  // A display that was never set shows that no overlay was drawn outside clipping.
  EXPECT_TRUE(view_.display.isNull());
}

}  // namespace
}  // namespace pagrin
