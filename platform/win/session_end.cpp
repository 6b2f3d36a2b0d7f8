#include "platform/win/session_end.h"

#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

namespace win {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kRearmMs = 2000;

// The socket pair: the handler writes into [0], the event loop reads [1].
int g_pair[2] = {-1, -1};

extern "C" void NoteSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_pair[0], &byte, 1);
  errno = saved;
}

}  // namespace

SessionEnd::SessionEnd(std::function<void()> end) : end_(std::move(end)) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0) return;
  notifier_ = new QSocketNotifier(g_pair[1], QSocketNotifier::Read);
  QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] {
    char bytes[16];
    while (read(g_pair[1], bytes, sizeof bytes) > 0) {
    }
    if (ended_) return;
    ended_ = true;
    if (end_) end_();
  });
  Arm();
  // The browser engine sets the signals back to their default while it starts, at a moment of
  // its own: they are armed again whenever that happened.
  rearm_ = new QTimer;
  rearm_->setInterval(kRearmMs);
  QObject::connect(rearm_, &QTimer::timeout, rearm_, [] { Arm(); });
  rearm_->start();
}

void SessionEnd::Arm() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) {
    // A signal that the program's starter set to be ignored (a start in the background) stays so.
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN ||
        now.sa_handler == NoteSignal)
      continue;
    sigaction(signal, &action, nullptr);
  }
}

SessionEnd::~SessionEnd() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == NoteSignal)
      sigaction(signal, &action, nullptr);
  }
  delete rearm_;
  delete notifier_;
  for (int& fd : g_pair) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace win
