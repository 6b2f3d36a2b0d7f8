/*
 * Swallows right-button presses, releases and double-clicks, and context-menu requests, when they
 * are aimed at a guarded browser widget or anything inside it. One filter is installed on the
 * whole application at construction and removed at destruction; Guard adds browsers and
 * InsideGuarded decides each candidate event.
 */
#include "client/frame/browser_menus.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace harrowen {

BrowserMenuGuard::BrowserMenuGuard() { QCoreApplication::instance()->installEventFilter(this); }

BrowserMenuGuard::~BrowserMenuGuard() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void BrowserMenuGuard::Guard(QWidget* browser) {
  if (browser) browsers_.emplace_back(browser);
}

bool BrowserMenuGuard::InsideGuarded(QObject* object) const {
  // Receivers that are not widgets always pass, and the static cast below depends on this check.
  if (!object->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(object);
  for (const QPointer<QWidget>& browser : browsers_)
    if (browser && (browser == widget || browser->isAncestorOf(widget))) return true;
  return false;
}

bool BrowserMenuGuard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton) return false;
      return InsideGuarded(watched);
    case QEvent::ContextMenu: return InsideGuarded(watched);
    default: return false;
  }
}

}  // namespace harrowen
