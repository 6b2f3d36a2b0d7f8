// Test helpers: torrents made at test time from generated content, and a libtorrent
// session that seeds them on 127.0.0.1 with no discovery of any kind (the loopback swarm's
// session settings, without uTP).
#pragma once

#include <libtorrent/session.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "service/loopback_swarm.h"

namespace bt::test {

// Writes `files` (path below `name` -> bytes; a single entry with an empty path makes a
// single-file torrent named `name`) into `folder` and a torrent of them beside it.
// Returns the torrent file's path.
std::filesystem::path MakeTorrent(const std::filesystem::path& folder, const std::string& name,
                                  const std::map<std::string, std::string>& files, bool v1_only,
                                  const std::string& comment = {}, int piece_size = 16 * 1024);

// Random bytes, the same for the same seed; the v1 info hash of a torrent file in hex.
using kxw::service::InfoHash;
using kxw::service::RandomBytes;

class SeedSession {
 public:
  SeedSession();
  // Seeds the torrent whose content lies in `content_folder` (the folder MakeTorrent wrote).
  void Seed(const std::filesystem::path& torrent_file, const std::filesystem::path& content_folder);
  // Connects every seeded torrent to the peer listening on 127.0.0.1:port.
  void ConnectTo(std::uint16_t port);

 private:
  std::unique_ptr<libtorrent::session> session_;
};

}  // namespace bt::test
