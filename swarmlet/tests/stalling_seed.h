// A BitTorrent seed of one torrent on 127.0.0.1 that goes silent on its first connection, as
// a peer does that never saw its side of a connection fail: it keeps the connection open,
// reads what comes, answers no request and sends a keep-alive every few seconds, so that the
// downloader neither gets a byte nor times the connection out. Every later connection is
// served in full. It speaks the plain protocol only (no encryption, no extensions), as the
// downloader calls by default; a caller that opens otherwise is dropped. It never calls out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace swarmlet::test {

class StallingSeed {
 public:
  // Seeds `content`, the file of `torrent_file` cut in pieces of `piece_size` bytes; goes
  // silent on the first connection once it has sent `blocks_before_silence` blocks there.
  StallingSeed(const std::filesystem::path& torrent_file, std::string content, int piece_size,
               int blocks_before_silence);
  ~StallingSeed();
  std::uint16_t port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace swarmlet::test
