/*
 * Runs a one-torrent BitTorrent seed on a loopback port, driven by a background thread that polls
 * the listener and every connection with a 200 ms timeout. Received bytes gather in each
 * connection's input buffer. The handshake is checked and answered first. After that, whole
 * length-prefixed messages are parsed and requests are answered by appending piece messages to the
 * output buffer, which is flushed whenever the socket can take more. Connection state is touched
 * only by the worker; the atomic stopping flag is the only state shared with the owner.
 */
#include "swarmlet/tests/stalling_seed.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "service/loopback_swarm.h"

namespace swarmlet::test {

namespace {

using Clock = std::chrono::steady_clock;

// The opening of a handshake in the clear, the whole handshake's size (8 reserved bytes, the
// 20-byte info hash and the 20-byte peer id follow), and where its info hash starts.
constexpr std::string_view kProtocol =
    "\x13"
    "BitTorrent protocol";
// 68 = 20 opening bytes + 8 reserved + 20 info hash + 20 peer id, so the info hash starts at 20 +
// 8 = 28.
constexpr std::size_t kHandshakeSize = 68, kInfoHashAt = 28;
constexpr std::string_view kPeerId = "-KS0001-stallingseed";
// Message ids.
constexpr char kUnchoke = 1, kBitfield = 5, kRequest = 6, kPiece = 7;
// Every shaken connection, silent or not, gets a zero-length keep-alive at this interval.
constexpr auto kKeepAliveEvery = std::chrono::seconds(3);
// The longest wait for a socket, and so for the seed's end.
constexpr int kPollMs = 200;

// Four raw bytes in network order, e.g. 13 becomes 00 00 00 0D.
std::string Big32(std::uint32_t value) {
  const std::uint32_t big = htonl(value);
  return std::string(reinterpret_cast<const char*>(&big), sizeof big);
}

// Reads four bytes at `at` as a big-endian value; callers check first that four bytes are there.
std::uint32_t Big32At(const std::string& text, std::size_t at) {
  std::uint32_t big = 0;
  text.copy(reinterpret_cast<char*>(&big), sizeof big, at);
  return ntohl(big);
}

// The length counts the id and the payload, so Message(kUnchoke) is 00 00 00 01 01.
std::string Message(char id, const std::string& payload = {}) {
  return Big32(static_cast<std::uint32_t>(payload.size() + 1)) + id + payload;
}

// Converts two hex digits at a time; a lone trailing digit is dropped, and std::stoi throws on a
// pair it cannot parse.
std::string HexToBytes(const std::string& hex) {
  std::string bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  return bytes;
}

}  // namespace

struct StallingSeed::Impl {
  // Per-socket state, keyed by fd in `connections`: `in` holds bytes not yet parsed and `out`
  // bytes not yet sent.
  struct Connection {
    std::string in, out;
    bool shaken = false;  // the handshakes are exchanged
    bool first = false;   // the first connection that got so far
    bool silent = false;  // answers nothing any more
    int blocks_sent = 0;
  };

  // Binds port 0 on loopback so the kernel picks a free port, read back with getsockname; the
  // worker starts only after every field it reads is set.
  Impl(const std::filesystem::path& torrent_file, std::string data, int piece, int blocks)
      : info_hash(HexToBytes(kxw::service::InfoHash(torrent_file))),
        content(std::move(data)),
        piece_size(piece),
        blocks_before_silence(blocks) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0)
      throw std::runtime_error("the stalling seed cannot listen");
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    worker = std::thread([this] { Run(); });
  }

  // Waits at most about one poll timeout for the loop to notice `stopping`, and only then closes
  // the sockets the worker was using.
  ~Impl() {
    stopping = true;
    worker.join();
    for (auto& [fd, connection] : connections) close(fd);
    close(listener);
  }

  void Run() {
    Clock::time_point keep_alive_due = Clock::now() + kKeepAliveEvery;
    while (!stopping) {
      // Rebuilt each round because connections come and go; POLLOUT is asked for only while output
      // waits, so an idle connection does not wake the loop.
      std::vector<pollfd> fds = {{listener, POLLIN, 0}};
      for (const auto& [fd, connection] : connections) {
        const short events = connection.out.empty() ? POLLIN : POLLIN | POLLOUT;
        fds.push_back({fd, events, 0});
      }
      // A failed poll (EINTR, for one) just starts the next round, which still checks `stopping`.
      if (poll(fds.data(), fds.size(), kPollMs) < 0) continue;
      // Index 0 is always the listener; a connection accepted now joins the poll set in the next
      // round.
      if (fds[0].revents) Accept();
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents && !Serve(fds[i].fd, fds[i].revents)) {
          close(fds[i].fd);
          connections.erase(fds[i].fd);
        }
      }
      // Keep-alives are only queued here; they go out once the next round asks for POLLOUT.
      if (Clock::now() >= keep_alive_due) {
        keep_alive_due = Clock::now() + kKeepAliveEvery;
        for (auto& [fd, connection] : connections)
          if (connection.shaken) connection.out += Big32(0);
      }
    }
  }

  void Accept() {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // operator[] creates a fresh, unshaken Connection; a failed accept is ignored.
    if (fd >= 0) connections[fd];
  }

  // Reads and answers what the connection has, and sends what waits; false once it is closed
  // or to be dropped.
  bool Serve(int fd, short events) {
    Connection& connection = connections[fd];
    if (events & (POLLIN | POLLHUP | POLLERR)) {
      std::array<char, 65536> buffer;
      // One read per wakeup; 0 (peer closed) or an error drops the connection, and POLLHUP or
      // POLLERR lead to the same outcome through this recv.
      const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
      if (got <= 0) return false;
      connection.in.append(buffer.data(), static_cast<std::size_t>(got));
      // A handshake may arrive in parts; any messages behind it in the same read are answered at
      // once.
      if (!connection.shaken && !Handshake(connection)) return false;
      if (connection.shaken) Answer(connection);
    }
    while (!connection.out.empty()) {
      const ssize_t sent =
          send(fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      // A full socket buffer keeps the connection, and the rest of `out` waits for the next
      // POLLOUT; any other failure drops it.
      if (sent <= 0) return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      connection.out.erase(0, static_cast<std::size_t>(sent));
    }
    return true;
  }

  // Takes the caller's handshake once it is whole and answers it with ours, the bitfield of
  // every piece and an unchoke; false for anything but a plain handshake for the torrent.
  bool Handshake(Connection& connection) {
    // Compares only the part of the opening that has arrived, so a wrong first byte is refused at
    // once while a correct short prefix waits.
    const std::size_t opening = std::min(connection.in.size(), kProtocol.size());
    if (connection.in.compare(0, opening, kProtocol, 0, opening) != 0) return false;
    if (connection.in.size() < kHandshakeSize) return true;
    // The reserved bytes and the caller's peer id are not checked.
    if (connection.in.compare(kInfoHashAt, info_hash.size(), info_hash) != 0) return false;
    connection.in.erase(0, kHandshakeSize);
    connection.shaken = true;
    // `shaken_before` is never cleared, so only one connection is ever first, even after it
    // closes.
    connection.first = !shaken_before;
    shaken_before = true;
    // Rounds up: 4*65536-1000 = 261144 bytes in 65536-byte pieces gives (261144+65535)/65536 = 4.
    const int pieces = static_cast<int>((content.size() + piece_size - 1) / piece_size);
    // One bit per piece, most significant bit first, spare bits zero; 4 pieces give the single
    // byte 0xF0.
    std::string bitfield((pieces + 7) / 8, '\0');
    for (int index = 0; index < pieces; ++index)
      bitfield[index / 8] = static_cast<char>(bitfield[index / 8] | (0x80 >> (index % 8)));
    // The unchoke follows immediately, so the caller may request without having sent "interested".
    connection.out += std::string(kProtocol) + std::string(8, '\0') + info_hash +
                      std::string(kPeerId) + Message(kBitfield, bitfield) + Message(kUnchoke);
    return true;
  }

  // Answers every whole request with its block, unless the connection went silent; other
  // messages need no answer.
  void Answer(Connection& connection) {
    // Stops at an incomplete prefix or body, which stays in `in` for the next read.
    while (connection.in.size() >= 4) {
      const std::size_t length = Big32At(connection.in, 0);
      if (connection.in.size() < 4 + length) return;
      const std::string message = connection.in.substr(4, length);
      connection.in.erase(0, 4 + length);
      // A keep-alive (length 0) fails the length test before message[0] is read; a request payload
      // is exactly 13 bytes: id, index, begin and size.
      if (connection.silent || length != 13 || message[0] != kRequest) continue;
      const std::size_t index = Big32At(message, 1), begin = Big32At(message, 5),
                        size = Big32At(message, 9);
      // e.g. piece 2 with begin 16384 and 65536-byte pieces gives 2*65536+16384 = 147456.
      const std::size_t at = index * piece_size + begin;
      // A request reaching past its piece or past the content is skipped without reply.
      if (begin + size > static_cast<std::size_t>(piece_size) || at + size > content.size())
        continue;
      // The piece message repeats index and begin (request bytes 1 to 8) before the block.
      connection.out += Message(kPiece, message.substr(1, 8) + content.substr(at, size));
      // Only the first connection counts blocks; once silent, its requests are still read and
      // dropped, and keep-alives continue.
      if (connection.first && ++connection.blocks_sent >= blocks_before_silence)
        connection.silent = true;
    }
  }

  const std::string info_hash;
  const std::string content;
  const int piece_size;
  const int blocks_before_silence;
  int listener = -1;
  std::uint16_t port = 0;
  std::map<int, Connection> connections;
  bool shaken_before = false;
  // The only field written from outside the worker thread.
  std::atomic<bool> stopping{false};
  std::thread worker;
};

// Impl's constructor has already started the worker, so the seed is serving and port() is valid
// once this returns.
StallingSeed::StallingSeed(const std::filesystem::path& torrent_file, std::string content,
                           int piece_size, int blocks_before_silence)
    : impl_(std::make_unique<Impl>(torrent_file, std::move(content), piece_size,
                                   blocks_before_silence)) {}
StallingSeed::~StallingSeed() = default;
std::uint16_t StallingSeed::port() const { return impl_->port; }

}  // namespace swarmlet::test
