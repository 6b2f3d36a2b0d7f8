// win_window_stub CLASS TITLE LOG: registers one window and appends each message it gets to
// LOG, one line each ("copydata <text>", "close"); a WM_CLOSE ends it. The other end of the
// window tests.
#include <QCoreApplication>

#include <cstdio>
#include <fstream>

#include "platform/win/window.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: win_window_stub CLASS TITLE LOG\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  const std::string log = argv[3];
  win::Window window(argv[1], argv[2]);
  if (!window.IsRegistered()) return 1;
  window.SetMessageHandler([&](const win::WindowMessage& message) -> std::int64_t {
    std::ofstream out(log, std::ios::app);
    if (message.message == win::kMsgCopyData) {
      out << "copydata " << win::CopyDataText(message) << "\n";
      return 1;
    }
    if (message.message == win::kMsgClose) {
      out << "close\n";
      QCoreApplication::quit();
    }
    return 0;
  });
  return app.exec();
}
