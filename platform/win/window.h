// A window of this process that other programs can find by class and title and send messages
// to (see window_directory.h). It registers itself when created and leaves the directory when
// destroyed. Lives on a thread with a Qt event loop (the main thread), where its messages are
// handled.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/window_directory.h"

class QLocalServer;
class QLocalSocket;

namespace win {

class Window : public QObject {
 public:
  // Handles a message (not the probe, which the window answers itself) and gives the answer
  // that a sender waits for.
  using MessageHandler = std::function<std::int64_t(const WindowMessage&)>;

  Window(std::string className, std::string title, QObject* parent = nullptr);
  ~Window() override;

  // False when the window could not enter the directory (no usable runtime folder).
  bool IsRegistered() const { return registered_; }
  const WindowInfo& Info() const { return info_; }

  // Changes the title that others find it by.
  void SetTitle(std::string title);

  void SetMessageHandler(MessageHandler handler) { handler_ = std::move(handler); }

  // Handles one message as if it had come through the socket.
  std::int64_t Dispatch(const WindowMessage& message);

 private:
  void TakeConnections();
  void ReadFrom(QLocalSocket* socket);
  bool WriteRecord();

  WindowInfo info_;
  bool registered_ = false;
  QLocalServer* server_ = nullptr;
  MessageHandler handler_;
};

}  // namespace win
