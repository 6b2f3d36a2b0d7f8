// A relay on 127.0.0.1 in front of a seed, for tests and benchmarks of peers that lose what
// a downloader sends when it closes a uTP connection. It forwards TCP connections and uTP
// (UDP) packets between the peers that call its port and the seed's port, and drops every
// uTP FIN and RESET packet on the way to the seed: the seed keeps a connection that the
// downloader has closed until it times out there, as some clients do behind lossy links.
// Chosen otherwise, it passes those packets, or refuses TCP (a seed reachable over uTP only).
#pragma once

#include <cstdint>
#include <memory>

namespace kxw::service {

struct SeedRelayOptions {
  bool tcp = true;              // false: its TCP port refuses every call (uTP only)
  bool lose_utp_closes = true;  // false: uTP FIN and RESET packets pass too
};

class SeedRelay {
 public:
  // Relays to the seed listening on 127.0.0.1:seed_port (TCP and UDP).
  explicit SeedRelay(std::uint16_t seed_port, SeedRelayOptions options = {});
  ~SeedRelay();
  SeedRelay(const SeedRelay&) = delete;
  SeedRelay& operator=(const SeedRelay&) = delete;

  // The port that downloaders call, the same for TCP and UDP.
  std::uint16_t port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kxw::service
