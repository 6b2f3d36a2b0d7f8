// The frame and the notices with two screens side by side, the second lower than the first:
// the window collapses to the top and left edges of the screen it is on, and a notice rests
// at the bottom right of the screen under the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "client/frame/caption_bar.h"
#include "client/frame/main_frame.h"
#include "client/frame/tests/quiet_frame_hooks.h"
#include "client/notices/notice_queue.h"
#include "tests/support/run_until.h"

namespace {

void Mouse(QWidget* target, QEvent::Type type, QPoint at) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

QScreen* SecondScreen() {
  const auto screens = QGuiApplication::screens();
  return screens.size() == 2 ? screens[1] : nullptr;
}

TEST(TwoScreensTest, WindowCollapsesAtTheEdgesOfItsOwnScreen) {
  QScreen* second = SecondScreen();
  ASSERT_NE(second, nullptr);
  const QPoint origin = second->geometry().topLeft();
  ASSERT_EQ(origin, QPoint(1024, 100));

  QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  auto* frame = new harrowen::MainFrame(window, "欢迎使用", harrowen::test::QuietFrameHooks());
  window.setGeometry(QRect(origin + QPoint(300, 200), QSize(281, 400)));
  window.show();
  ASSERT_TRUE(kxw::test::RunUntil([&] { return window.screen() == second; }));

  QWidget* caption = frame->Panel5->Image1;
  Mouse(caption, QEvent::MouseButtonPress, {60, 10});
  Mouse(caption, QEvent::MouseMove, QPoint(60, 10) + QPoint(0, 7 - 200));  // top 7 on it
  EXPECT_EQ(window.geometry(), QRect(origin + QPoint(300, 0), QSize(281, 4)));
  Mouse(frame->Panel11, QEvent::MouseMove, {5, 0});
  frame->Timer16.stop();
  EXPECT_EQ(window.geometry(), QRect(origin + QPoint(300, 0), QSize(281, 400)));

  Mouse(caption, QEvent::MouseButtonPress, {60, 10});
  Mouse(caption, QEvent::MouseMove, QPoint(60, 10) + QPoint(5 - 300, 50));  // left 5 on it
  EXPECT_EQ(window.geometry(), QRect(origin + QPoint(0, 50), QSize(3, 400)));
  Mouse(frame->Panel10, QEvent::MouseMove, {1, 100});
  EXPECT_EQ(window.geometry(), QRect(origin + QPoint(8, 50), QSize(281, 400)));
}

TEST(TwoScreensTest, NoticeRestsAtTheBottomRightOfTheScreenUnderTheMouse) {
  QScreen* second = SecondScreen();
  ASSERT_NE(second, nullptr);
  harrowen::NoticeQueue notices([] { return std::string(); });
  harrowen::NoticeWindow& window = notices.Window();
  for (QScreen* screen : QGuiApplication::screens()) {
    SCOPED_TRACE(screen->name().toStdString());
    QCursor::setPos(screen->geometry().center());
    notices.ShowNotice("下载完成", "《晨报》", "");
    ASSERT_TRUE(kxw::test::RunUntil([&] { return window.pos() == window.RestingPlace(); }));
    EXPECT_EQ(window.geometry().bottomRight(), screen->availableGeometry().bottomRight());
  }
}

}  // namespace
