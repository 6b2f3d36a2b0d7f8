// A BitTorrent swarm on 127.0.0.1 for the service's stand-in, tests and benchmarks: torrents
// made at run time, a plain libtorrent session that seeds them, and the tracker reply that points
// downloaders at that seed (served by any HTTP server as a fixed body). Nothing is discovered or
// announced beyond 127.0.0.1.
#pragma once

#include <libtorrent/session.hpp>
#include <libtorrent/settings_pack.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kxw::service {

struct TorrentSpec {
  std::string name;            // the single file's name
  std::string content;         // its bytes
  int piece_size = 16 * 1024;  // 0: PublisherPieceSize of the content
  std::string announce_url;    // tracker; empty: none
  std::string comment;
};

// The piece size that a publisher's tool chooses for a file of `size` bytes: libtorrent's
// own choice, and never below 256 KiB for a file of more than 2 MiB.
int PublisherPieceSize(std::int64_t size);

// Writes the content into folder/name and the torrent beside it (v1 only); returns the
// torrent's path.
std::filesystem::path MakeTorrent(const std::filesystem::path& folder, const TorrentSpec& spec);

// A torrent of one file of `size` zero bytes, made without writing the file.
std::filesystem::path MakeZeroTorrent(const std::filesystem::path& folder, const std::string& name,
                                      std::int64_t size, int piece_size);

// Random bytes, the same for the same seed.
std::string RandomBytes(std::size_t size, unsigned seed = 1);

// The v1 info hash of a torrent file, 40 lower-case hex digits.
std::string InfoHash(const std::filesystem::path& torrent_file);

// A session that listens on 127.0.0.1 only and discovers nothing (no DHT, local peer
// discovery, UPnP or NAT-PMP).
libtorrent::settings_pack LoopbackSessionSettings();

// A tracker's answer naming one peer, 127.0.0.1:port.
std::string AnnounceReply(std::uint16_t port);
// A tracker's answer naming no peer.
std::string NoPeersReply();

// The client text of the seeds; a control counts a peer whose text holds "seed" as the
// service's own seed, never as a real peer.
inline constexpr const char* kSeedClient = "LoopbackSeed 1.0";

class LoopbackSeed {
 public:
  // `upload_limit`: bytes per second, 0 = none. `client`: the text that peers see.
  explicit LoopbackSeed(int upload_limit = 0, const std::string& client = kSeedClient);
  ~LoopbackSeed();
  std::uint16_t port() const;
  // Bytes per second, 0 = none; takes effect at once.
  void SetUploadLimit(int upload_limit);
  // From now on the seed calls no peer: only peers that call it are served.
  void NeverCallOut();
  // From now on the seed refuses a connection from an address while it holds another from
  // there, and keeps a uTP connection whose peer went silent for about a minute (six
  // resends) before it drops it, as widespread clients do.
  void OneConnectionPerAddress();
  // From now on the seed neither accepts nor makes uTP connections: TCP only.
  void TcpOnly();
  // From now on the seed neither accepts nor makes TCP connections (it drops a TCP caller at
  // once): uTP only.
  void UtpOnly();
  // Seeds the torrent whose content lies in `content_folder`.
  void Seed(const std::filesystem::path& torrent_file, const std::filesystem::path& content_folder);
  // Makes every seeded torrent connect to the peer listening on 127.0.0.1:port.
  void ConnectTo(std::uint16_t port);
  // The client texts of the peers connected to any seeded torrent.
  std::vector<std::string> PeerClients();

 private:
  std::unique_ptr<libtorrent::session> session_;
};

}  // namespace kxw::service

// The names under which the download control's tests know the swarm.
namespace swarmlet::test {
using kxw::service::AnnounceReply;
using kxw::service::InfoHash;
using kxw::service::kSeedClient;
using kxw::service::LoopbackSeed;
using kxw::service::LoopbackSessionSettings;
using kxw::service::MakeTorrent;
using kxw::service::MakeZeroTorrent;
using kxw::service::NoPeersReply;
using kxw::service::RandomBytes;
using kxw::service::TorrentSpec;
}  // namespace swarmlet::test
