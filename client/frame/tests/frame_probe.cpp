// frame_probe: a window with the main window's frame on the X server of $DISPLAY, at
// 300, 200 in 281 x 556. Prints "ready" once it is on the screen, then its geometry as
// "left top width height" at the start and after each change, and ends after two minutes.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

#include "client/frame/main_frame.h"
#include "client/frame/tests/quiet_frame_hooks.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowFlags(Qt::FramelessWindowHint);
  new harrowen::MainFrame(window, "欢迎使用", harrowen::test::QuietFrameHooks());
  window.setGeometry(300, 200, 281, 556);
  window.show();

  QRect told;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
    if (told.isNull()) std::puts("ready");
    const QRect now = window.geometry();
    if (now == told) return;
    told = now;
    std::printf("%d %d %d %d\n", now.left(), now.top(), now.width(), now.height());
    std::fflush(stdout);
  });
  watch.start(20);
  QTimer::singleShot(120000, &app, &QCoreApplication::quit);  // never left behind
  return app.exec();
}
