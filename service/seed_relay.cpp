/*
 * Implements SeedRelay with one worker thread that polls every socket the relay owns. Those are a
 * TCP listener and a UDP socket on the same loopback port, an eventfd that ends the loop, and the
 * sockets towards the seed. Each accepted TCP call gets its own connection to the seed, and the
 * two ends are paired both ways in tcp_pairs. Each UDP peer gets its own connected socket towards
 * the seed, and peer_of sends the seed's replies on it back to that peer. The destructor wakes and
 * joins the worker before it closes any socket.
 */
#include "service/seed_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kxw::service {

namespace {

// Port 0 lets bind pick a free port; both port and address are stored in network byte order.
sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Returns -1 when either socket or bind fails, closing the socket in the second case;
// close-on-exec keeps it out of child processes.
int Bound(int type, std::uint16_t port) {
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_in address = Loopback(port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads back the port that bind chose, converted to host order, e.g. after Bound(type, 0).
std::uint16_t PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// uTP packet types (high nibble of the first byte; the low nibble is the version, 1).
bool IsUtpClose(const char* packet, ssize_t size) {
  // A datagram shorter than the 20-byte uTP header is never taken for a close. Example: first byte
  // 0x11 is type 1, version 1 (FIN) and 0x31 is RESET, but 0x21 passes.
  if (size < 20) return false;
  const auto first = static_cast<unsigned char>(packet[0]);
  const unsigned type = first >> 4, version = first & 0x0f;
  constexpr unsigned kFin = 1, kReset = 3;
  return version == 1 && (type == kFin || type == kReset);
}

}  // namespace

struct SeedRelay::Impl {
  Impl(std::uint16_t seed, const SeedRelayOptions& chosen) : seed_port(seed), options(chosen) {
    // The same port number for TCP and UDP, as a BitTorrent peer listens.
    for (int attempt = 0; attempt < 50 && udp < 0; ++attempt) {
      // The system picks the TCP port first. If that number is already taken for UDP, the pair is
      // closed and tried again, up to 50 times.
      listener = Bound(SOCK_STREAM, 0);
      if (listener < 0) break;
      udp = Bound(SOCK_DGRAM, PortOf(listener));
      if (udp < 0) close(listener), listener = -1;
    }
    // Bound but not listening, the TCP port refuses every call.
    if (listener < 0 || udp < 0 || (options.tcp && listen(listener, 16) != 0))
      throw std::runtime_error("the seed relay cannot listen");
    // The destructor writes to this eventfd to make poll return and Run end.
    wake = eventfd(0, EFD_CLOEXEC);
    // Started last, once every socket it polls is open; worker is the last member, so the maps it
    // uses are already built.
    worker = std::thread([this] { Run(); });
  }

  ~Impl() {
    const std::uint64_t one = 1;
    // The write marks fds[0] readable so that Run returns.
    [[maybe_unused]] ssize_t written = write(wake, &one, sizeof one);
    // Sockets are closed only after the join, so the worker never polls a descriptor closed under
    // it.
    worker.join();
    // Each pair sits in the map under both of its ends, so closing only the keys closes every
    // socket exactly once.
    for (auto& [a, b] : tcp_pairs) close(a);
    for (auto& [client, fd] : udp_upstream) close(fd);
    close(listener);
    close(udp);
    close(wake);
  }

  // Forwards what `from` has to `to`; false once `from` is closed or fails.
  static bool Forward(int from, int to) {
    // Moves at most 64 KiB for each readiness, and loops over partial sends. MSG_NOSIGNAL turns a
    // vanished receiver into a failure instead of SIGPIPE.
    std::array<char, 65536> buffer;
    const ssize_t got = recv(from, buffer.data(), buffer.size(), 0);
    if (got <= 0) return false;
    for (ssize_t sent = 0; sent < got;) {
      const ssize_t n =
          send(to, buffer.data() + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += n;
    }
    return true;
  }

  void Accept() {
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in seed = Loopback(seed_port);
    if (upstream < 0 ||
        connect(upstream, reinterpret_cast<const sockaddr*>(&seed), sizeof seed) != 0) {
      // When the seed cannot be reached, the caller's connection is dropped at once.
      close(client);
      if (upstream >= 0) close(upstream);
      return;
    }
    // Keyed in both directions so that data from either end finds its partner.
    tcp_pairs[client] = upstream;
    tcp_pairs[upstream] = client;
  }

  void CloseTcp(int fd) {
    // Removes both entries and closes both ends, so the partner is not left open either.
    const int other = tcp_pairs[fd];
    tcp_pairs.erase(fd);
    tcp_pairs.erase(other);
    close(fd);
    close(other);
  }

  using Peer = std::pair<std::uint32_t, std::uint16_t>;  // address, port (network order)

  void FromPeer() {
    std::array<char, 65536> packet;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got =
        recvfrom(udp, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    // Closes are dropped before any upstream socket is made, so a FIN from an unknown peer creates
    // nothing.
    if (got <= 0 || (options.lose_utp_closes && IsUtpClose(packet.data(), got))) return;
    const Peer peer{from.sin_addr.s_addr, from.sin_port};
    auto found = udp_upstream.find(peer);
    if (found == udp_upstream.end()) {
      // The first datagram from a new address and port gets its own ephemeral loopback socket,
      // connected to the seed. The seed therefore sees each peer as a separate source.
      const int fd = Bound(SOCK_DGRAM, 0);
      const sockaddr_in seed = Loopback(seed_port);
      if (fd < 0) return;
      if (connect(fd, reinterpret_cast<const sockaddr*>(&seed), sizeof seed) != 0) {
        close(fd);
        return;
      }
      found = udp_upstream.emplace(peer, fd).first;
      // Records where replies arriving on this socket must go.
      peer_of[fd] = from;
    }
    send(found->second, packet.data(), static_cast<std::size_t>(got), 0);
  }

  void FromSeed(int fd) {
    std::array<char, 65536> packet;
    const ssize_t got = recv(fd, packet.data(), packet.size(), 0);
    if (got <= 0) return;
    const sockaddr_in& to = peer_of[fd];
    // Sent from the shared UDP socket, so the peer sees the reply come from the relay's port.
    sendto(udp, packet.data(), static_cast<std::size_t>(got), 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  void Run() {
    for (;;) {
      // Rebuilt each round because the maps change. Index 0 is wake, 1 the listener and 2 the UDP
      // socket. A listener fd of -1 makes poll ignore it when TCP is off.
      std::vector<pollfd> fds = {
          {wake, POLLIN, 0}, {options.tcp ? listener : -1, POLLIN, 0}, {udp, POLLIN, 0}};
      for (const auto& [fd, other] : tcp_pairs) fds.push_back({fd, POLLIN, 0});
      for (const auto& [peer, fd] : udp_upstream) fds.push_back({fd, POLLIN, 0});
      // A failed poll, such as one interrupted by a signal, just polls again.
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      // Waking wins over every other event; nothing else from this round is handled.
      if (fds[0].revents) return;
      if (fds[1].revents) Accept();
      if (fds[2].revents) FromPeer();
      for (std::size_t i = 3; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        const int fd = fds[i].fd;
        // A socket closed by CloseTcp earlier in this round is no longer a key, so its stale entry
        // is skipped.
        if (tcp_pairs.count(fd)) {
          if (!Forward(fd, tcp_pairs[fd])) CloseTcp(fd);
        } else if (peer_of.count(fd)) {
          FromSeed(fd);
        }
      }
    }
  }

  const std::uint16_t seed_port;
  const SeedRelayOptions options;
  int listener = -1, udp = -1, wake = -1;
  std::map<int, int> tcp_pairs;        // each end of a relayed connection to the other
  std::map<Peer, int> udp_upstream;    // a calling peer's socket towards the seed
  std::map<int, sockaddr_in> peer_of;  // that socket's peer
  std::thread worker;
};

SeedRelay::SeedRelay(std::uint16_t seed_port, SeedRelayOptions options)
    : impl_(std::make_unique<Impl>(seed_port, options)) {}
SeedRelay::~SeedRelay() = default;
// The number is the same for the UDP socket, because it was bound to the listener's port.
std::uint16_t SeedRelay::port() const { return PortOf(impl_->listener); }

}  // namespace kxw::service
