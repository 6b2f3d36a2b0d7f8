/*
 * Registers one custom Qt event type for the private commands, posts them and reads their codes
 * back.
 */
#include "reader/panels/sys_command.h"

#include <QCoreApplication>

namespace pagrin {

QEvent::Type SysCommandEvent::Type() {
  // The type is registered once, on the first call, so every event and every check share it.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool PostSysCommand(QObject* target, int code, int parameter) {
  if (!target) return false;
  QCoreApplication::postEvent(target, new SysCommandEvent(code, parameter));
  return true;
}

int SysCommandCode(const QEvent* event) {
  if (!event || event->type() != SysCommandEvent::Type()) return 0;
  return static_cast<const SysCommandEvent*>(event)->code();
}

}  // namespace pagrin
