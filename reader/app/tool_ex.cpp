#include "reader/app/tool_ex.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

QRect ScreenRect(const QWidget* widget) {
  const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

}  // namespace

CToolEx::CToolEx(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  const QRect screen = ScreenRect(this);
  const int w = screen.width() / 6;
  const int h = screen.height() / 6;
  const int left = w / 2;
  const int top = h / 2;
  remembered_ = QRect(left, top, std::max(5 * w, 600) - left, std::max(5 * h, 400) - top);
}

void CToolEx::ToggleFullScreen() {
  QWidget* frame = window();
  if (fullScreen_) {
    frame->setGeometry(remembered_);
  } else {
    remembered_ = frame->geometry();
    const QRect screen = ScreenRect(this);
    frame->setGeometry(0, 0, screen.width(), screen.height() - kFullScreenBottomRoom);
  }
  fullScreen_ = !fullScreen_;
}
