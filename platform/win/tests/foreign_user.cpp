/*
 * Runs one socket exchange either in this process or in a forked child that has switched to
 * kForeignUid, and turns the outcome into a ForeignSendResult. The child drops its supplementary
 * groups and takes the foreign group and user ids while keeping capabilities. It then keeps only
 * CAP_DAC_OVERRIDE, so it can reach the socket file past folder permissions yet connects as
 * another user. The child reports through its exit status (0 answered, 1 refused, 2 no connection,
 * 3 setup failed). The parent polls that status without blocking, so the caller's whileWaiting
 * keeps running meanwhile.
 */
#include "platform/win/tests/foreign_user.h"

#include <errno.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace kxw::test {
namespace {

// In the child: become kForeignUid but keep the right to pass folder permissions.
bool BecomeForeignUser() {
  // Order matters: PR_SET_KEEPCAPS must be set before setresuid, because leaving uid 0 otherwise
  // clears the permitted capabilities, and groups and gid change first because after setresuid the
  // process may no longer change them.
  if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0 || setgroups(0, nullptr) != 0 ||
      setresgid(kForeignUid, kForeignUid, kForeignUid) != 0 ||
      setresuid(kForeignUid, kForeignUid, kForeignUid) != 0)
    return false;
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  // CAP_DAC_OVERRIDE lies in the first 32-bit word; every other bit of both words stays zero, so
  // effective and permitted hold this one capability and nothing is inheritable.
  data[0].effective = data[0].permitted = 1u << CAP_DAC_OVERRIDE;
  return syscall(SYS_capset, &header, data) == 0;
}

// 0 answered, 1 refused, 2 no connection.
int Exchange(const std::string& socketPath, const std::string& request, bool endAfterWriting) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return 2;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return 2;
  }
  // Once connected, a failed or short send counts as refused rather than no connection;
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, which would end the child by a signal
  // and turn the result into kSetupFailed.
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    close(fd);
    return 1;  // already refused
  }
  if (endAfterWriting) shutdown(fd, SHUT_WR);
  char answer[16];
  std::size_t got = 0;
  // Reads until all 16 bytes have come or the peer closes or fails; only a full 16 bytes counts as
  // answered, so 10 bytes and then a close give 1, refused.
  while (got < sizeof answer) {
    const ssize_t n = recv(fd, answer + got, sizeof answer - got, 0);
    if (n <= 0) break;  // closed without an answer
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  return got == sizeof answer ? 0 : 1;
}

int SendInChild(const std::string& socketPath, const std::string& request) {
  // The uid is checked again after the switch, so a child still running as root reports 3
  // (kSetupFailed) instead of a result that proves nothing.
  if (!BecomeForeignUser() || getuid() != kForeignUid) return 3;
  return Exchange(socketPath, request, false);
}

ForeignSendResult FromCode(int code) {
  switch (code) {
    case 0:
      return ForeignSendResult::kAnswered;
    case 1:
      return ForeignSendResult::kRefused;
    case 2:
      return ForeignSendResult::kNoConnection;
    default:
      return ForeignSendResult::kSetupFailed;
  }
}

}  // namespace

// Changing ids and capabilities as the child does needs effective uid 0.
bool CanActAsOtherUser() { return geteuid() == 0; }

ForeignSendResult SendAsOtherUser(const std::string& socketPath, const std::string& request,
                                  const std::function<void()>& whileWaiting) {
  const pid_t child = fork();
  // The child leaves through _exit, so it runs none of the exit handlers or test teardown it
  // inherited from the parent.
  if (child == 0) _exit(SendInChild(socketPath, request));
  if (child < 0) return ForeignSendResult::kSetupFailed;
  int status = 0;
  for (;;) {
    // WNOHANG keeps the loop from blocking, so whileWaiting runs about every 5 ms until the child
    // is reaped; EINTR is retried, and any other waitpid failure gives kSetupFailed.
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return ForeignSendResult::kSetupFailed;
    if (whileWaiting) whileWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal rather than by _exit is mapped to code 3, kSetupFailed.
  return FromCode(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
}

ForeignSendResult SendRaw(const std::string& socketPath, const std::string& request,
                          bool endAfterWriting) {
  return FromCode(Exchange(socketPath, request, endAfterWriting));
}

}  // namespace kxw::test
