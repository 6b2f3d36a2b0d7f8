/*
 * Builds torrents on disk from in-memory file contents and runs a seeding libtorrent session for
 * tests. MakeTorrent writes the files under folder/name, hashes them and writes
 * folder/name.torrent. Seed must be given that same folder, because the torrent's paths are
 * relative to it. SeedSession starts from the loopback swarm settings with uTP off. Seed adds each
 * torrent as complete and running, so ConnectTo can then point every added torrent at one local
 * port.
 */
#include "platform/bt/tests/seed_session.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/torrent_info.hpp>

#include <iterator>
#include <stdexcept>
#include <vector>

#include "service/loopback_swarm.h"
#include "tests/support/test_folder.h"

namespace bt::test {

namespace lt = libtorrent;
namespace fs = std::filesystem;

fs::path MakeTorrent(const fs::path& folder, const std::string& name,
                     const std::map<std::string, std::string>& files, bool v1_only,
                     const std::string& comment, int piece_size) {
  fs::path root = folder / name;
  for (const auto& [path, bytes] : files) {
    // An empty path makes the file `root` itself, so add_files finds one file and the torrent is
    // single-file, named `name`.
    fs::path file = path.empty() ? root : root / path;
    fs::create_directories(file.parent_path());
    kxw::test::WriteFile(file, bytes);
  }
  lt::file_storage storage;
  lt::add_files(storage, root.string());
  // Without v1_only the empty flags leave libtorrent's default, a hybrid v1 and v2 torrent.
  lt::create_torrent maker(storage, piece_size,
                           v1_only ? lt::create_torrent::v1_only : lt::create_flags_t{});
  // Hashing reads from `folder`, the parent of `root`, because add_files recorded paths starting
  // with `name`.
  lt::set_piece_hashes(maker, folder.string());
  if (!comment.empty()) maker.set_comment(comment.c_str());
  std::vector<char> encoded;
  lt::bencode(std::back_inserter(encoded), maker.generate());
  fs::path torrent_file = folder / (name + ".torrent");
  kxw::test::WriteFile(torrent_file, std::string(encoded.begin(), encoded.end()));
  return torrent_file;
}

SeedSession::SeedSession() {
  lt::settings_pack pack = kxw::service::LoopbackSessionSettings();
  // With both uTP directions off, test peers reach this seed over TCP only.
  pack.set_bool(lt::settings_pack::enable_incoming_utp, false);
  pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
  // Kept off so that connections libtorrent counts as useless, such as one between two seeds, are
  // not closed.
  pack.set_bool(lt::settings_pack::close_redundant_connections, false);
  pack.set_str(lt::settings_pack::handshake_client_version, "TestSeeder 1.0");
  // No alerts are queued, since nothing here reads them.
  pack.set_int(lt::settings_pack::alert_mask, 0);
  session_ = std::make_unique<lt::session>(lt::session_params(std::move(pack)));
}

void SeedSession::Seed(const fs::path& torrent_file, const fs::path& content_folder) {
  lt::add_torrent_params params;
  params.ti = std::make_shared<lt::torrent_info>(torrent_file.string());
  params.save_path = content_folder.string();
  // seed_mode takes the files as complete without checking them. Clearing auto_managed and paused
  // starts the torrent at once instead of queuing it.
  params.flags |= lt::torrent_flags::seed_mode;
  params.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused);
  session_->add_torrent(std::move(params));
}

void SeedSession::ConnectTo(std::uint16_t port) {
  lt::tcp::endpoint peer(lt::make_address("127.0.0.1"), port);
  for (const auto& torrent : session_->get_torrents()) torrent.connect_peer(peer);
}

}  // namespace bt::test
