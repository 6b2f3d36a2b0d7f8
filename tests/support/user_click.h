// A click of the user's mouse on a widget, a press and release of the left button, and a key
// of the user, as the window system gives them (a web view takes them in its input widget, its
// focus proxy). Header only.
#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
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

inline void UserKey(QWidget& widget, Qt::Key key, const QString& text) {
  QWidget* input = widget.focusProxy() ? widget.focusProxy() : &widget;
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(input, &event);
  }
}

}  // namespace kxw::test
