/*
 * Makes a Window reachable by other processes of this user. The constructor gives the window a
 * time-ordered id, listens on a local socket named after that id and enters it in a process-wide
 * map. Only then does it write the record file that makes the window findable. TakeConnections
 * accepts connections and drops peers of another user, and ReadFrom reads each request whole, may
 * send a receipt, hands the message to Dispatch and sends the answer. The destructor undoes these
 * steps in reverse: the map entry, the record, the server and the socket file.
 */
#include "platform/win/window.h"

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QVariant>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/win/window_protocol.h"

namespace win {
namespace {

// Guards the map below, which window constructors, destructors and DispatchLocally all touch.
std::mutex localWindowsMutex;
// Maps each listening window's id to its object; being a function-local static, it exists before
// first use.
std::map<std::string, Window*>& LocalWindows() {
  static std::map<std::string, Window*> windows;
  return windows;
}

// The registration time (so that ids sort in registration order) and the process.
std::string NewWindowId() {
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  const auto stamp = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                     static_cast<std::uint64_t>(now.tv_nsec);
  // Keeps ids strictly increasing within the process even when the clock repeats or steps back: a
  // stamp of 100 after a last of 100 becomes 101.
  static std::uint64_t last = 0;
  const std::uint64_t unique = stamp > last ? stamp : last + 1;
  last = unique;
  char id[48];
  // Sixteen zero-padded hex digits make string order equal numeric order, so sorting ids sorts
  // them by time; the pid tells processes apart.
  std::snprintf(id, sizeof id, "%016" PRIx64 "-%d", unique, static_cast<int>(getpid()));
  return id;
}

// SO_PEERCRED reports the connecting process's credentials; a failed query counts as another user.
bool SenderIsThisUser(QLocalSocket* socket) {
  ucred peer = {};
  socklen_t size = sizeof peer;
  return getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                    &size) == 0 &&
         peer.uid == geteuid();
}

}  // namespace

namespace detail {

std::optional<std::int64_t> DispatchLocally(const std::string& id, const WindowMessage& message) {
  Window* window = nullptr;
  {
    std::lock_guard lock(localWindowsMutex);
    auto found = LocalWindows().find(id);
    // Only a window on the calling thread qualifies; a window on another thread gets the message
    // through its socket and its own event loop.
    if (found == LocalWindows().end() || found->second->thread() != QThread::currentThread())
      return std::nullopt;
    window = found->second;
  }
  // Called after the lock is released, so a handler that creates or destroys windows does not lock
  // the non-recursive mutex twice.
  return window->Dispatch(message);
}

}  // namespace detail

Window::Window(std::string className, std::string title, QObject* parent) : QObject(parent) {
  info_.className = std::move(className);
  info_.title = std::move(title);
  // Without a usable windows folder the id stays empty and the window unregistered; the destructor
  // then skips the unlinks.
  if (WindowsFolder().empty()) return;
  info_.id = NewWindowId();
  const std::string socketPath = detail::SocketPathOf(info_.id);
  // Removes a leftover socket file at this path so that listen does not fail on it.
  unlink(socketPath.c_str());
  server_ = new QLocalServer(this);
  // On failure the window keeps its id but gets no map entry or record, and IsRegistered stays
  // false.
  if (!server_->listen(QString::fromStdString(socketPath))) return;
  connect(server_, &QLocalServer::newConnection, this, &Window::TakeConnections);
  {
    std::lock_guard lock(localWindowsMutex);
    LocalWindows()[info_.id] = this;
  }
  // The record comes last: a window found in the directory already takes messages.
  registered_ = WriteRecord();
}

Window::~Window() {
  {
    std::lock_guard lock(localWindowsMutex);
    LocalWindows().erase(info_.id);
  }
  if (!info_.id.empty()) {
    unlink(detail::RecordPath(info_.id).c_str());
    if (server_) server_->close();
    unlink(detail::SocketPathOf(info_.id).c_str());
  }
}

void Window::SetTitle(std::string title) {
  if (title == info_.title) return;
  info_.title = std::move(title);
  // Only a registered window rewrites its record, so one that never entered the directory stays
  // out of it.
  if (registered_) WriteRecord();
}

// Writes "<record>.new" and renames it over the record, so readers see the old or the new record
// whole; on any failure the temporary is removed and the old record stays.
bool Window::WriteRecord() {
  const std::string path = detail::RecordPath(info_.id);
  const std::string temporary = path + ".new";
  const std::string record = detail::EncodeRecord(info_);
  if (FILE* file = std::fopen(temporary.c_str(), "wb")) {
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    if (std::fclose(file) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0)
      return true;
  }
  unlink(temporary.c_str());
  return false;
}

std::int64_t Window::Dispatch(const WindowMessage& message) {
  // Answered here whatever the handler, so a running event loop is all that ProbeWindow needs.
  if (message.message == kMsgShowWindow) return 0;  // the probe: this thread is alive
  return handler_ ? handler_(message) : 0;
}

void Window::TakeConnections() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!SenderIsThisUser(socket)) {
      socket->abort();  // refused: another user's process
      socket->deleteLater();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
  }
}

void Window::ReadFrom(QLocalSocket* socket) {
  // One connection carries one message; anything that arrives after it has been handled is
  // ignored.
  if (socket->property("kxwHandled").toBool()) return;
  // readyRead may fire on partial data; returning waits for the next signal until the 32-byte
  // header, and then all its data, are there.
  if (socket->bytesAvailable() < static_cast<qint64>(sizeof(detail::RequestHeader))) return;
  // peek leaves the header buffered, so the later read takes the header and its data together.
  const QByteArray head = socket->peek(sizeof(detail::RequestHeader));
  const auto header = detail::DecodeRequestHeader(head.constData());
  // Bad magic or a length over kMaxData ends the connection.
  if (!header) {
    socket->abort();
    return;
  }
  const qint64 total = static_cast<qint64>(sizeof(detail::RequestHeader) + header->length);
  if (socket->bytesAvailable() < total) return;
  const QByteArray bytes = socket->read(total);
  // Set before Dispatch, so a readyRead delivered during a nested event loop in the handler does
  // not handle the request twice.
  socket->setProperty("kxwHandled", true);
  // The sender learns at once that the message was taken, however long its handling takes.
  if (header->flags & detail::kWantsReceipt) {
    const std::string receipt = detail::EncodeReceipt();
    socket->write(receipt.data(), static_cast<qint64>(receipt.size()));
    socket->flush();
  }

  WindowMessage message;
  message.message = header->message;
  message.wParam = header->wParam;
  message.lParam = header->lParam;
  message.data.assign(bytes.constData() + sizeof(detail::RequestHeader), header->length);

  // The handler may run a nested event loop or close the window.
  QPointer<QLocalSocket> alive(socket);
  QPointer<Window> self(this);
  const std::int64_t result = Dispatch(message);
  // The handler may have destroyed the window or the socket, and neither may be touched then.
  if (!self || !alive) return;
  if (header->flags & detail::kWantsAnswer) {
    const std::string answer = detail::EncodeAnswer(result);
    socket->write(answer.data(), static_cast<qint64>(answer.size()));
    socket->flush();
  }
  // A posted message (no answer flag) just ends the connection here.
  socket->disconnectFromServer();
}

}  // namespace win
