// The status report of a BitTorrent task that GetRwInfoVal hands a host: the task's hash,
// pieces, uploads, swarm, the engine's own figures, the connected peers and the files, one
// item a line, lines joined by CR LF. Sizes are size texts (FormatByteSize).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bt/engine.h"

namespace swarmlet {

struct BtStatusFigures {
  std::optional<std::string> info_hash;  // none when the engine cannot give it
  int piece_count = 0;
  int piece_size = 0;
  std::int32_t upload_speed = 0;
  std::int64_t uploaded = 0;
  double share_rate = 0;
  bt::PeerNums peer_nums;
  bt::KernelInfo kernel;
  std::optional<std::vector<bt::PeerInfo>> peers;  // none when the engine gives no list
  struct File {
    std::string path;
    std::int64_t size = 0;
  };
  std::vector<File> files;
};

// The hash text as the report shows it: upper-cased, with a blank put at positions 8, 17,
// 26 and 35 in turn (one past the end is appended), so 40 hex digits read in groups of 8.
std::string SpacedInfoHash(const std::string& hash);

std::string BtStatusReport(const BtStatusFigures& figures);

}  // namespace swarmlet
