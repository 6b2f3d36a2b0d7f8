/*
 * Centres a window on the primary screen's full geometry, first growing a hidden window to its
 * layout's minimum size.
 */
#include "platform/win/screen_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace win {

void CentreOnScreen(QWidget& window) {
  if (!window.isVisible()) window.resize(window.size().expandedTo(window.minimumSizeHint()));
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  // Integer halving: a 1920-wide screen and a 1000-wide window give a left edge of 460.
  window.move(area.left() + (area.width() - window.width()) / 2,
              area.top() + (area.height() - window.height()) / 2);
}

}  // namespace win
