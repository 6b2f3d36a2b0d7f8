/*
 * Moves a whole record across the socket by looping send or recv until every byte has moved, so a
 * partial transfer resumes where it stopped.
 */
#include "reader/render/pdf_draw_protocol.h"

#include <sys/socket.h>

#include <cerrno>

namespace pagrin::pdfdraw {

bool SendAll(int fd, const void* data, std::size_t bytes) {
  const auto* next = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t sent = send(fd, next, bytes, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    next += sent;
    bytes -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool ReceiveAll(int fd, void* data, std::size_t bytes) {
  auto* next = static_cast<char*>(data);
  while (bytes > 0) {
    const ssize_t got = recv(fd, next, bytes, 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the peer closed; with bytes still owed, the record is cut off and the call fails.
    if (got <= 0) return false;
    next += got;
    bytes -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace pagrin::pdfdraw
