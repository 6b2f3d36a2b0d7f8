// hot_key_probe: grabs Ctrl+F3 on the X server of $DISPLAY as the client does, prints
// "ready", then the id of the first hot key pressed, and ends. Prints "refused" and ends
// when the desktop does not allow the key.
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

#include "client/frame/hot_keys.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  harrowen::GlobalHotKeys keys([&](int id) {
    std::printf("%d\n", id);
    std::fflush(stdout);
    app.quit();
  });
  if (!keys.Register(12858, 3)) {
    std::puts("refused");
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  QTimer::singleShot(120000, &app, &QCoreApplication::quit);  // never left behind
  return app.exec();
}
