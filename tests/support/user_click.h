// A click of the user's mouse on a widget: a press and release of the left button, as the
// window system gives them (a web view takes them in its input widget, its focus proxy).
// Header only.
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace kxw::test {

inline void UserClick(QWidget& widget, QPoint at) {
  QWidget* input = widget.focusProxy() ? widget.focusProxy() : &widget;
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, input->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(input, &event);
  }
}

}  // namespace kxw::test
