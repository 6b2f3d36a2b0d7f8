/*
 * Implements the directory over the files in the windows folder. ListWindows collects the ".win"
 * names and tries each ".sock" without waiting. It keeps records whose socket is live or merely
 * busy, and deletes both files when nothing listens. A send opens a Connection, which checks the
 * listener's user id, writes one encoded request, then reads a receipt and an answer, all bounded
 * by one Deadline. ProbeWindow takes a descriptor for the listener's process while the connection
 * is open and sends the probe. When no answer comes, it kills that process and polls the
 * descriptor until the process exits.
 */
#include "platform/win/window_directory.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/ascii_case.h"
#include "platform/win/user_paths.h"
#include "platform/win/window_protocol.h"

namespace win {
namespace {

using Clock = std::chrono::steady_clock;

// A point in time to give up at; none waits for ever.
class Deadline {
 public:
  // A negative timeout means for ever; a timeout of zero ends at construction, so Deadline(0) has
  // already passed.
  explicit Deadline(int timeoutMs)
      : forever_(timeoutMs < 0),
        end_(Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs))) {}
  // Milliseconds left for poll(): -1 for ever, 0 when passed.
  int Remaining() const {
    if (forever_) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now());
    // Clamped at 0, because poll would take a negative value as waiting for ever.
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
  }
  bool Passed() const { return !forever_ && Clock::now() >= end_; }

 private:
  bool forever_;
  Clock::time_point end_;
};

// Process descriptors, called directly: the C library's header of this release does not
// declare them for C++.
int OpenProcess(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
// Signals through the process descriptor, so the signal reaches the process that was opened even
// if its pid has since been reused.
int SignalProcess(int process, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, process, signal, nullptr, 0));
}

// One connection to a window's socket.
class Connection {
 public:
  // kGone: nothing listens at the path, or the path is too long; kBusy: the socket could not be
  // made, or the listener's queue stayed full until the deadline; kForeign: the listener belongs
  // to another user.
  enum class Status { kConnected, kGone, kBusy, kForeign };

  Connection() = default;
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Status Open(const std::string& socketPath, const Deadline& deadline) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, so a path of exactly its size is refused.
    if (socketPath.size() >= sizeof address.sun_path) return Status::kGone;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Nonblocking: connect reports EAGAIN on a full queue instead of blocking, and reads and
    // writes wait in poll under the deadline.
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return Status::kBusy;
    for (;;) {
      if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
      if (errno == EINTR) continue;
      // A full queue of connections: the window is there but does not take them.
      if (errno != EAGAIN) return Status::kGone;
      if (deadline.Passed()) return Status::kBusy;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ucred peer = {};
    socklen_t size = sizeof peer;
    // The listener must run as this user; its pid is kept for ProbeWindow.
    if (getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid())
      return Status::kForeign;
    peerPid_ = peer.pid;
    return Status::kConnected;
  }

  pid_t peerPid() const { return peerPid_; }

  bool Write(const std::string& bytes, const Deadline& deadline) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // MSG_NOSIGNAL makes a closed peer an error return instead of SIGPIPE.
      const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EINTR) {
        // A full send buffer waits for room until the deadline; any other error fails the write.
        if (errno != EAGAIN || !WaitFor(POLLOUT, deadline)) return false;
      }
    }
    return true;
  }

  std::optional<std::int64_t> ReadAnswer(const Deadline& deadline) {
    return ReadAnswerHeader(detail::kAnswerMagic, deadline);
  }
  bool ReadReceipt(const Deadline& deadline) {
    return ReadAnswerHeader(detail::kReceiptMagic, deadline).has_value();
  }

  // True while the window's end of the connection is still there.
  bool PeerAlive() const {
    pollfd p = {fd_, POLLIN, 0};
    // A zero-timeout poll: no event, or readable data without hang-up or error, means the peer is
    // still there.
    return poll(&p, 1, 0) == 0 || !(p.revents & (POLLHUP | POLLERR));
  }

 private:
  // An answer header with the given magic: its result.
  std::optional<std::int64_t> ReadAnswerHeader(const char (&magic)[4], const Deadline& deadline) {
    detail::AnswerHeader answer;
    auto* bytes = reinterpret_cast<char*>(&answer);
    std::size_t done = 0;
    while (done < sizeof answer) {
      const ssize_t n = recv(fd_, bytes + done, sizeof answer - done, 0);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n == 0) {
        return std::nullopt;  // the window went without answering
      } else if (errno != EINTR) {
        if (errno != EAGAIN || !WaitFor(POLLIN, deadline)) return std::nullopt;
      }
    }
    // Answers and receipts share the 16-byte header and differ only in magic, so a receipt read
    // where an answer is wanted yields nothing.
    if (std::memcmp(answer.magic, magic, sizeof answer.magic) != 0) return std::nullopt;
    return answer.result;
  }

  bool WaitFor(short events, const Deadline& deadline) {
    pollfd p = {fd_, events, 0};
    for (;;) {
      // Retried after a signal with the time then left; a timeout or any other error gives false.
      const int rc = poll(&p, 1, deadline.Remaining());
      if (rc > 0) return true;
      if (rc == 0 || errno != EINTR) return false;
    }
  }

  int fd_ = -1;
  pid_t peerPid_ = 0;
};

std::optional<WindowInfo> ReadRecord(const std::string& folder, const std::string& id) {
  std::ifstream in(folder + "/" + id + ".win", std::ios::binary);
  if (!in) return std::nullopt;
  // Reads at most 64 KiB; a longer record is cut there, and its title ends at the cut.
  std::string bytes(64 * 1024, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return detail::DecodeRecord(id, bytes);
}

void RemoveStale(const std::string& folder, const std::string& id) {
  // Clears a window whose process ended without unregistering.
  unlink((folder + "/" + id + ".win").c_str());
  unlink((folder + "/" + id + ".sock").c_str());
}

}  // namespace

WindowMessage CopyDataMessage(std::string_view text) {
  WindowMessage message;
  message.message = kMsgCopyData;
  message.data.assign(text);
  // The zero counts in the data, as WM_COPYDATA's cbData does, so "ab" gives 3 bytes.
  message.data.push_back('\0');
  return message;
}

std::string CopyDataText(const WindowMessage& message) {
  // Cuts at the first zero; with none, find gives npos and substr takes all the data.
  return message.data.substr(0, message.data.find('\0'));
}

std::string WindowsFolder() {
  const std::string runtime = RuntimeDir();
  if (runtime.empty()) return "";
  const std::string folder = runtime + "/windows";
  // An existing folder is accepted as it is.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
  return folder;
}

std::string WindowSocketPath(const WindowInfo& window) { return detail::SocketPathOf(window.id); }

std::vector<WindowInfo> ListWindows() {
  std::vector<WindowInfo> windows;
  const std::string folder = WindowsFolder();
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return windows;
  std::vector<std::string> ids;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    // Keeps "<id>.win" names only; ".win" alone and "<id>.win.new" temporaries are skipped.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".win")
      ids.emplace_back(name.substr(0, name.size() - 4));
  }
  closedir(dir);
  // Ids sort by registration time, so the list, and FindWindow's first match, follow registration
  // order.
  std::sort(ids.begin(), ids.end());
  for (const std::string& id : ids) {
    Connection probe;
    // With Deadline(0) a full queue returns kBusy at once, so a hung window costs no wait and is
    // still listed.
    switch (probe.Open(folder + "/" + id + ".sock", Deadline(0))) {
      case Connection::Status::kGone:
        RemoveStale(folder, id);
        break;
      case Connection::Status::kForeign:
        // Another user's socket is neither listed nor deleted.
        break;
      case Connection::Status::kConnected:
      case Connection::Status::kBusy:
        // A record that vanished or does not decode is skipped.
        if (auto window = ReadRecord(folder, id)) windows.push_back(std::move(*window));
        break;
    }
  }
  return windows;
}

std::optional<WindowInfo> FindWindow(std::string_view className, std::string_view title) {
  for (WindowInfo& window : ListWindows()) {
    if ((className.empty() || kxw::EqualsIgnoringAsciiCase(window.className, className)) &&
        (title.empty() || kxw::EqualsIgnoringAsciiCase(window.title, title)))
      return std::move(window);
  }
  return std::nullopt;
}

bool TitleContains(std::string_view title, std::string_view text) {
  return kxw::ToAsciiUpper(title).find(kxw::ToAsciiUpper(text)) != std::string::npos;
}

std::optional<std::int64_t> SendWindowMessage(const WindowInfo& window,
                                              const WindowMessage& message, int timeoutMs,
                                              Delivery* delivery) {
  if (delivery) *delivery = Delivery::kNone;
  // Refused before sending, since the window rejects any header that announces more.
  if (message.data.size() > detail::kMaxData) return std::nullopt;
  // A window on this thread could not read its socket while this call blocks, so it handles the
  // message directly.
  if (auto local = detail::DispatchLocally(window.id, message)) {
    if (delivery) *delivery = Delivery::kTaken;
    return local;
  }
  const Deadline deadline(timeoutMs);
  Connection connection;
  if (connection.Open(WindowSocketPath(window), deadline) != Connection::Status::kConnected ||
      !connection.Write(detail::EncodeRequest(message, true, true), deadline))
    return std::nullopt;
  // The request is written but not yet confirmed read.
  if (delivery) *delivery = Delivery::kWaiting;
  if (!connection.ReadReceipt(deadline)) return std::nullopt;
  if (delivery) *delivery = Delivery::kTaken;
  // One deadline covers connecting, writing, the receipt and the answer, so timeoutMs bounds the
  // whole call.
  return connection.ReadAnswer(deadline);
}

bool PostWindowMessage(const WindowInfo& window, const WindowMessage& message) {
  if (message.data.size() > detail::kMaxData) return false;
  // Connecting and writing give up after two seconds; the request has no answer flag, so nothing
  // is read back.
  const Deadline deadline(2000);
  Connection connection;
  return connection.Open(WindowSocketPath(window), deadline) == Connection::Status::kConnected &&
         connection.Write(detail::EncodeRequest(message, false), deadline);
}

ProbeResult ProbeWindow(const WindowInfo& window, int timeoutMs, int settleMs,
                        const std::function<void()>& whileWaiting) {
  WindowMessage probe;
  probe.message = kMsgShowWindow;
  // A window of this thread answers the probe itself, so reaching it proves it alive.
  if (detail::DispatchLocally(window.id, probe)) return ProbeResult::kAnswered;
  const Deadline deadline(timeoutMs);
  Connection connection;
  const Connection::Status status = connection.Open(WindowSocketPath(window), deadline);
  if (status == Connection::Status::kGone || status == Connection::Status::kForeign)
    return ProbeResult::kGone;
  if (status == Connection::Status::kBusy) return ProbeResult::kNotEnded;  // owner unknown
  // Hold the owner by a process descriptor, so that its number cannot name another process
  // later; the connection being still open shows that it was the owner when taken.
  const int process = OpenProcess(connection.peerPid());
  // The owner exited before its descriptor could be taken.
  if (process < 0) return ProbeResult::kGone;
  ProbeResult result;
  // The listener hung up or failed before the probe was sent.
  if (!connection.PeerAlive()) {
    result = ProbeResult::kGone;
  } else if (connection.Write(detail::EncodeRequest(probe, true), deadline) &&
             connection.ReadAnswer(deadline)) {
    result = ProbeResult::kAnswered;
  } else if (SignalProcess(process, SIGKILL) != 0) {
    // ESRCH means the process already ended on its own; any other failure leaves it running.
    result = errno == ESRCH ? ProbeResult::kGone : ProbeResult::kNotEnded;
  } else {
    result = ProbeResult::kEnded;
    const Deadline settle(settleMs);
    pollfd ended = {process, POLLIN, 0};
    // A process descriptor becomes readable once the process exits. Each 50 ms slice without exit
    // calls whileWaiting until settleMs runs out; settleMs of 3000 allows about 60 slices.
    while (!settle.Passed() && poll(&ended, 1, std::min(50, settle.Remaining())) == 0) {
      if (whileWaiting) whileWaiting();
    }
  }
  close(process);
  return result;
}

}  // namespace win
