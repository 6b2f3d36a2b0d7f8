// The main window's frame on an offscreen screen: moving by the caption, collapsing into a
// strip at the top or left edge and back, sizing by the edges with their floors, the
// maximise toggle, the close button without a tray host, the after-read action, the tray
// menu and no context menu in a guarded browser.
#include "client/frame/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTextEdit>

#include <cstdlib>

#include "client/frame/caption_bar.h"
#include "client/frame/picture_button.h"
#include "client/frame/tests/distinct_colours.h"
#include "common/text_ops.h"
#include "platform/win/message_box.h"
#include "tests/support/message_answerer.h"
#include "tests/support/run_until.h"
#include "tests/support/trace_recorder.h"

namespace {

using harrowen::MainFrame;

// Builds a mouse event and delivers it at once with sendEvent, so no event loop is needed. A move
// sent with the default LeftButton reports the left button as held, the same as a drag. A move
// sent with NoButton, or a release, reports no button held.
void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                : type == QEvent::MouseMove && button == Qt::NoButton
                                    ? Qt::NoButton
                                    : Qt::MouseButtons(button);
  QMouseEvent event(type, at, target->mapToGlobal(at),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

class FrameTest : public ::testing::Test {
 protected:
  // The window starts as a Tool window; the tray test expects the frame to remove that flag when
  // no tray host runs.
  void SetUp() override {
    window_.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    harrowen::FrameHooks hooks;
    hooks.portalShown = [this] { return portalShown_; };
    hooks.showTrayIcon = [] { return true; };
    hooks.menuCommand = [this](const std::string& item) { commands_.push_back(item); };
    frame_ = new MainFrame(window_, "欢迎使用", std::move(hooks));
    // Placing the window relative to the primary screen's top-left corner lets every expectation
    // use screen-local coordinates.
    window_.setGeometry(QRect(Screen().topLeft() + QPoint(300, 200), QSize(281, 556)));
    window_.show();
    // Each message box is recorded and answered with answer_, so the close tests choose Yes or No
    // without any dialog showing. TearDown removes the answerer before the fixture goes away.
    win::test::SetMessageAnswerer([this](const win::Message& message) {
      asked_.push_back(message);
      return answer_;
    });
  }
  void TearDown() override { win::test::SetMessageAnswerer({}); }

  static QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }
  QRect Local() const { return window_.geometry().translated(-Screen().topLeft()); }

  // Drags the window by the caption so that its top-left corner lands on `to` (screen-local).
  void DragTo(QPoint to) {
    // Presses at grip, then moves by the distance from the current top-left corner to `to`. For
    // example, from 300,200 to 120,90 the move goes to 60-180, 10-110, that is -120,-100 within
    // the caption.
    QWidget* image = frame_->Panel5->Image1;
    const QPoint grip(60, 10);
    Mouse(image, QEvent::MouseButtonPress, grip);
    Mouse(image, QEvent::MouseMove, grip + to - Local().topLeft());
    Mouse(image, QEvent::MouseButtonRelease, grip);
  }

  QWidget window_;
  MainFrame* frame_ = nullptr;
  bool portalShown_ = true;
  std::vector<std::string> commands_;
  std::vector<win::Message> asked_;
  win::MessageAnswer answer_ = win::MessageAnswer::kNo;
};

TEST_F(FrameTest, ScreenshotShowsTheCaptionBarAndEdges) {
  // grab renders the window into a picture without reading the screen.
  const QImage shot = window_.grab().toImage();
  ASSERT_EQ(shot.size(), QSize(281, 556));
  const QRgb edge = qRgb(49, 97, 181);
  const struct {
    const char* what;
    QRect area;  // every pixel of it has the edge colour
  } edges[] = {
      {"top strip", {0, 0, 281, 1}},
      {"left edge", {0, 30, 3, 523}},
      {"right edge", {278, 30, 3, 523}},
      {"bottom edge", {0, 553, 281, 3}},
  };
  for (const auto& e : edges)
    for (int y = e.area.top(); y <= e.area.bottom(); ++y)
      for (int x = e.area.left(); x <= e.area.right(); ++x)
        ASSERT_EQ(shot.pixel(x, y), edge) << e.what << " at " << x << "," << y;
  // The caption bar (rows 1 to 29) runs from light blue at its top to dark blue at its foot,
  // where neither text nor buttons are.
  const QColor top = shot.pixelColor(150, 1), foot = shot.pixelColor(150, 29);
  // The tolerance allows for rows 1 and 29 lying just inside the ends of the caption band, whose
  // blues run from 201 down to 99.
  EXPECT_NEAR(top.blue(), 201, 12);
  EXPECT_NEAR(foot.blue(), 99, 12);
  EXPECT_GT(top.lightness(), foot.lightness() + 40);
  // White caption text on its left part, the icon's white page at its left end.
  auto whitePixels = [&](QRect area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        count += QColor(shot.pixel(x, y)).lightness() > 230;
    return count;
  };
  EXPECT_GT(whitePixels({24, 1, 100, 29}), 20) << "caption text";
  EXPECT_GT(whitePixels({4, 7, 16, 16}), 40) << "icon";
  // The close button's face and white cross, at the right end of the bar.
  EXPECT_GT(whitePixels({281 - 25, 6, 19, 19}), 10) << "close button";
  // This area lies past the caption text and left of the leftmost button at 214, so it must hold
  // no white.
  EXPECT_EQ(whitePixels({130, 1, 60, 29}), 0) << "the bar between the text and the buttons";
  // The caption's buttons keep to the right end of the bar.
  EXPECT_EQ(frame_->Panel5->SpeedButton3->x(), 281 - 25);
  EXPECT_EQ(frame_->Panel5->SpeedButton2->x(), 281 - 46);
  EXPECT_EQ(frame_->Panel5->SpeedButton1->x(), 281 - 67);
}

TEST_F(FrameTest, CaptionDragMovesTheWindow) {
  DragTo({120, 90});
  EXPECT_EQ(Local(), QRect(120, 90, 281, 556));
  EXPECT_FALSE(frame_->State().Dragging);
}

TEST_F(FrameTest, TopEdgeCollapsesToAStripThatHoverRestoresAndLeavingCollapsesAgain) {
  // A top edge 7 pixels below the screen's top edge is close enough to collapse: the window
  // becomes 4 pixels high at the top and stays on top.
  DragTo({200, 7});
  EXPECT_EQ(Local(), QRect(200, 0, 281, 4));
  EXPECT_TRUE(frame_->State().DockedTop);
  EXPECT_TRUE(window_.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // The cursor must really be over the window, because the re-collapse check reads its position
  // rather than the sent event.
  QCursor::setPos(window_.mapToGlobal(QPoint(100, 0)));
  Mouse(frame_->Panel11, QEvent::MouseMove, {100, 0}, Qt::NoButton);
  EXPECT_EQ(Local(), QRect(200, 0, 281, 556));
  EXPECT_FALSE(frame_->State().DockedTop);
  EXPECT_FALSE(window_.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  ASSERT_TRUE(frame_->Timer16.isActive());

  // Run by hand while the cursor is still over the window, the check keeps the timer going and
  // leaves the height alone.
  frame_->Timer16Timer();  // the mouse is still on the window: nothing changes
  EXPECT_TRUE(frame_->Timer16.isActive());
  EXPECT_EQ(Local().height(), 556);

  QCursor::setPos(Screen().bottomRight() - QPoint(5, 5));
  // RunUntil turns the event loop until Timer16 fires (every 1000 ms) and finds the cursor away
  // from the window.
  ASSERT_TRUE(kxw::test::RunUntil([&] { return frame_->State().DockedTop; }));
  EXPECT_EQ(Local(), QRect(200, 0, 281, 4));
  EXPECT_FALSE(frame_->Timer16.isActive());
}

TEST_F(FrameTest, MouseDownOnTheCaptionDuringTheRecollapseCheckLeavesTheDockZone) {
  DragTo({200, 3});
  Mouse(frame_->Panel11, QEvent::MouseMove, {10, 0}, Qt::NoButton);
  ASSERT_TRUE(frame_->Timer16.isActive());
  // A press on the caption while the check runs stops the timer and moves the window down to top 8
  // without starting a drag.
  Mouse(frame_->Panel5->Image1, QEvent::MouseButtonPress, {60, 10});
  EXPECT_FALSE(frame_->Timer16.isActive());
  EXPECT_FALSE(frame_->State().Dragging);
  EXPECT_EQ(Local().top(), 8);
}

TEST_F(FrameTest, StripsRestoreTheSavedSizeWithTheirFloors) {
  struct Case {
    bool top;
    int savedSize;
    QRect restored;
  };
  // Collapsing to the left leaves a 3-pixel strip at x 0, and its restore puts the window at x 8.
  // The floors are a height of 600 for the top strip and a width of 150 for the left strip.
  const Case cases[] = {
      {true, 556, QRect(150, 0, 281, 556)},
      {true, 200, QRect(150, 0, 281, 600)},  // a small saved height restores to 600
      {false, 281, QRect(8, 150, 281, 300)},
      {false, 120, QRect(8, 150, 150, 300)},  // at least 150 wide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.top ? "top " : "left ") << c.savedSize);
    window_.setGeometry(QRect(Screen().topLeft() + QPoint(150, 150),
                              c.top ? QSize(281, c.savedSize) : QSize(c.savedSize, 300)));
    DragTo(c.top ? QPoint(150, 2) : QPoint(7, 150));
    if (c.top) {
      EXPECT_EQ(Local(), QRect(150, 0, 281, 4));
      Mouse(frame_->Panel11, QEvent::MouseMove, {3, 0}, Qt::NoButton);
      // Stopped so that the check cannot collapse the window again while the next case runs.
      frame_->Timer16.stop();
    } else {
      EXPECT_EQ(Local(), QRect(0, 150, 3, 300));
      EXPECT_TRUE(frame_->State().DockedLeft);
      Mouse(frame_->Panel10, QEvent::MouseMove, {1, 40}, Qt::NoButton);
      // Unlike the top restore, a left restore keeps the window on top.
      EXPECT_TRUE(window_.windowFlags().testFlag(Qt::WindowStaysOnTopHint));  // stays on top
    }
    EXPECT_EQ(Local(), c.restored);
  }
}

TEST_F(FrameTest, EdgesSizeTheWindowDownToTheirFloors) {
  struct Case {
    bool right;
    int offset;
    QSize size;
    bool stillSizing;
  };
  // Shrinking past a floor (a width of 100, a height of 60) holds the size at that floor and ends
  // the sizing before the button goes up.
  const Case cases[] = {
      {true, 40, {321, 556}, true},
      {true, -500, {100, 556}, false},
      {false, -20, {281, 536}, true},
      {false, -900, {281, 60}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.right ? "right " : "bottom ") << c.offset);
    // Each case starts again from the full size, because the previous case left the window at
    // another size.
    window_.resize(281, 556);
    QWidget* edge = c.right ? frame_->Panel8 : frame_->Panel9;
    Mouse(edge, QEvent::MouseButtonPress, {1, 1});
    Mouse(edge, QEvent::MouseMove, c.right ? QPoint(c.offset, 1) : QPoint(1, c.offset));
    EXPECT_EQ(window_.size(), c.size);
    EXPECT_EQ(c.right ? frame_->State().SizingRight : frame_->State().SizingBottom, c.stillSizing);
    Mouse(edge, QEvent::MouseButtonRelease, {1, 1});
    EXPECT_FALSE(c.right ? frame_->State().SizingRight : frame_->State().SizingBottom);
  }
}

TEST_F(FrameTest, MaximiseSwapsTheButtonPicturesAndStopsDragging) {
  harrowen::CaptionBar& bar = *frame_->Panel5;
  auto look = [](const harrowen::PictureButton* button) {
    return button->Pictures().looks[0].toImage();
  };
  // The maximise toggle does nothing while portalShown returns false.
  portalShown_ = false;  // no maximise before the portal shows
  frame_->Image1DblClick();
  EXPECT_FALSE(window_.isMaximized());

  portalShown_ = true;
  bar.SpeedButton2->click();
  ASSERT_TRUE(window_.isMaximized());
  // Once maximised, the maximise button shows SpeedButton4's normal look; after the restore it
  // shows SpeedButton5's.
  EXPECT_EQ(look(bar.SpeedButton2), look(bar.SpeedButton4));
  const QRect maximised = window_.geometry();
  Mouse(bar.Image1, QEvent::MouseButtonPress, {60, 10});
  // A drag by the caption leaves a maximised window where it is.
  Mouse(bar.Image1, QEvent::MouseMove, {10, 300});
  EXPECT_EQ(window_.geometry(), maximised);

  frame_->Image1DblClick();
  EXPECT_FALSE(window_.isMaximized());
  EXPECT_EQ(look(bar.SpeedButton2), look(bar.SpeedButton5));
}

TEST_F(FrameTest, WithoutATrayHostTheWindowKeepsATaskBarButtonAndCloseAsks) {
  // Offscreen there is no tray host, so the icon stays hidden and the missing file brings no
  // message.
  frame_->AddTrayIcon("/nonexistent/App16.ico");  // offscreen: no tray host, nothing told
  EXPECT_FALSE(frame_->TrayIconShown());
  EXPECT_TRUE(asked_.empty());
  EXPECT_FALSE(window_.windowFlags().testFlag(Qt::Tool));

  bool closed = false;
  QObject::connect(&window_, &QObject::destroyed, [&] { closed = true; });
  answer_ = win::MessageAnswer::kNo;
  // With the answer No the window is minimised instead of closed.
  frame_->Panel5->SpeedButton3->click();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].title, "提示");
  // The box shows each line at its left edge: its text has the line ends as shown.
  EXPECT_EQ(asked_[0].text,
            kxw::ShownLineEnds("请问是否退出系统？\n\r\n\r选择“是”为退出\n\r选择“否”为最小化界面"));
  EXPECT_EQ(asked_[0].buttons, win::MessageButtons::kYesNo);
  EXPECT_TRUE(window_.isMinimized());  // reachable again through the task bar

  frame_->N1Click();
  EXPECT_TRUE(window_.isVisible());
  EXPECT_FALSE(window_.isMinimized());

  // With the answer Yes the close button asks again and the window is hidden.
  answer_ = win::MessageAnswer::kYes;
  frame_->Panel5->SpeedButton3->click();
  EXPECT_EQ(asked_.size(), 2u);
  EXPECT_FALSE(window_.isVisible());  // closed
}

TEST_F(FrameTest, HotKeysAreLeftOutQuietlyAndTheShowKeyShowsTheWindow) {
  // Records the "harrowen.frame" trace so that the test can check which keys were refused, since
  // no message box reports it.
  kxw::test::TraceRecorder trace("harrowen.frame");
  frame_->RegisterHotKeys(true, true);  // offscreen: no global keys, no message
  EXPECT_TRUE(asked_.empty());
  // Only the trace tells which keys were refused.
  EXPECT_TRUE(trace.Has({"Ctrl+F", "3", "was refused"}));
  EXPECT_TRUE(trace.Has({"Ctrl+F", "6", "was refused"}));
  window_.hide();
  // The spare hot key only is held, so it must not show a hidden window.
  frame_->WMHotKey(harrowen::kSpareHotKey);
  EXPECT_FALSE(window_.isVisible());
  frame_->WMHotKey(harrowen::kShowWindowHotKey);
  EXPECT_TRUE(window_.isVisible());
  frame_->UnregisterHotKeys();
}

TEST_F(FrameTest, AfterReadActions) {
  struct Case {
    int action;
    int height;
    QRect after;
  };
  // The Nothing and Restore actions leave a shown window at its geometry; Collapse turns it into
  // the top strip.
  const Case cases[] = {
      {harrowen::kAfterReadNothing, 556, QRect(100, 100, 281, 556)},
      {harrowen::kAfterReadRestore, 556, QRect(100, 100, 281, 556)},
      {harrowen::kAfterReadCollapse, 556, QRect(100, 0, 281, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    window_.setGeometry(QRect(Screen().topLeft() + QPoint(100, 100), QSize(281, c.height)));
    frame_->Timer5Timer(c.action);
    EXPECT_EQ(Local(), c.after);
    EXPECT_TRUE(window_.isVisible());
  }
  // A collapse from a small window comes back at 600.
  window_.setGeometry(QRect(Screen().topLeft() + QPoint(100, 100), QSize(281, 200)));
  frame_->Timer5Timer(harrowen::kAfterReadCollapse);
  // A move over the top strip restores the window, and the saved height of 200 comes back as the
  // 600 floor.
  Mouse(frame_->Panel11, QEvent::MouseMove, {3, 0}, Qt::NoButton);
  EXPECT_EQ(Local(), QRect(100, 0, 281, 600));
}

TEST_F(FrameTest, TrayMenuItemsInOrder) {
  std::vector<std::string> captions;
  for (QAction* item : frame_->TrayMenu().actions())
    captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"Tessaly首页", "帮助中心", "-", "订阅中心",
                                                "系统设置", "-", "显示界面(&S)", "退出(&X)"}));
  EXPECT_EQ(frame_->TrayMenu().defaultAction()->objectName(), "N1");
  // Every item except N1 (show) and N2 (exit) goes to menuCommand, in menu order.
  for (QAction* item : frame_->TrayMenu().actions())
    if (!item->isSeparator() && item->objectName() != "N1" && item->objectName() != "N2")
      item->trigger();
  EXPECT_EQ(commands_, (std::vector<std::string>{"N81", "N13", "N14", "N12"}));
}

TEST(TrayIconFileTest, ShippedPictureLoads) {
  // The icon is read from the source tree named by KXW_SOURCE_DIR. At least 4 colours show that
  // the picture is not blank.
  const QImage icon(QString::fromUtf8(getenv("KXW_SOURCE_DIR")) + "/client/frame/App16.ico");
  ASSERT_EQ(icon.size(), QSize(16, 16));
  EXPECT_GE(harrowen::test::DistinctColours(icon, 4), 4);
}

class MenuRecorder : public QTextEdit {
 public:
  using QTextEdit::QTextEdit;
  int menus = 0;

 protected:
  // Counts each context menu event that reaches the editor.
  void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
};

TEST_F(FrameTest, GuardedBrowsersGetNoRightClickNorMenu) {
  auto* browser = new MenuRecorder(frame_->Body());
  auto* other = new MenuRecorder(frame_->Body());
  MenuRecorder* later = nullptr;  // made after the guard, as the portal's browsers are
  frame_->KeepMenusAway(browser);
  // The lambda captures later by reference, so the guard finds a browser made after it was set up.
  frame_->KeepMenusAway([&]() -> QWidget* { return later; });
  later = new MenuRecorder(frame_->Body());
  for (MenuRecorder* target : {browser, other, later}) {
    QContextMenuEvent menu(QContextMenuEvent::Mouse, {5, 5}, target->mapToGlobal(QPoint(5, 5)));
    // The event goes to the viewport, as a right-click would; QTextEdit passes viewport context
    // menu events on to contextMenuEvent.
    QApplication::sendEvent(target->viewport(), &menu);
  }
  EXPECT_EQ(browser->menus, 0);
  EXPECT_EQ(later->menus, 0);
  EXPECT_EQ(other->menus, 1);
  // Deleting a guarded browser must not keep the other editors from getting their menus.
  delete browser;  // a browser that went is forgotten
  QContextMenuEvent menu(QContextMenuEvent::Mouse, {5, 5}, other->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(other->viewport(), &menu);
  EXPECT_EQ(other->menus, 2);
}

}  // namespace
