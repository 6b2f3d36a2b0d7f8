// A test fixture for BitTorrent tasks on 127.0.0.1: a slow seed, the HTTP fixture as its
// tracker (serving the seed's folder as well), and a control as a host holds it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "service/http_server.h"
#include "service/loopback_swarm.h"
#include "swarmlet/tests/control_harness.h"
#include "tests/support/test_folder.h"

namespace swarmlet::test {

class SeededSwarmTest : public ::testing::Test {
 protected:
  static constexpr int kPiece = 16 * 1024;

  void SetUp() override {
    server_.AddBody("/announce", AnnounceReply(seed_.port()), "text/plain");
    server_.ServeFolder(source_);
    std::filesystem::create_directories(downloads_);
  }
  // A seeded torrent of `size` random bytes, which content_ then holds.
  std::filesystem::path Seeded(const std::string& name, std::size_t size,
                               const std::string& comment = {}, int pieceSize = kPiece) {
    content_ = RandomBytes(size, static_cast<unsigned>(size));
    std::filesystem::path torrent =
        MakeTorrent(source_, {name, content_, pieceSize, server_.Url("/announce"), comment});
    seed_.Seed(torrent, source_);
    return torrent;
  }

  QtApp app_;
  kxw::test::TempFolder folder_;
  std::filesystem::path source_ = folder_ / "source";
  std::filesystem::path downloads_ = folder_ / "downloads";
  kxw::test::HttpServer server_;
  LoopbackSeed seed_{48 * 1024};  // slow enough for a few reports on a small torrent
  std::string content_;
  HostedControl host_;
};

}  // namespace swarmlet::test
