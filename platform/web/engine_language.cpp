#include "platform/web/engine_language.h"

#include <QByteArray>

namespace web {

void UseChineseLanguage() {
  // The engine takes its language from its command line, which the application's arguments
  // do not reach; without one it takes the default locale's short name ("zh").
  constexpr char kFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
  QByteArray flags = qgetenv(kFlags);
  if (flags.contains("--lang=")) return;
  if (!flags.isEmpty()) flags += ' ';
  qputenv(kFlags, flags + "--lang=zh-CN");
}

}  // namespace web
