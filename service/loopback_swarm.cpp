/*
 * Builds single-file v1 torrents and seeds them from a libtorrent session bound to 127.0.0.1.
 * MakeTorrent writes the content and hashes it from disk, MakeZeroTorrent hashes zeros in memory,
 * and both end in WriteTorrent. A LoopbackSeed is constructed first, its setters then apply small
 * settings packs over the running session, and Seed adds torrents. AnnounceReply gives downloaders
 * a fixed tracker body that names the seed's port.
 */
#include "service/loopback_swarm.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/hasher.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/peer_info.hpp>
#include <libtorrent/torrent_info.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

namespace kxw::service {

namespace lt = libtorrent;
namespace fs = std::filesystem;

namespace {

// Bencodes the generated torrent and writes it as folder/name.torrent, beside the content, then
// returns that path.
fs::path WriteTorrent(lt::create_torrent& maker, const fs::path& folder, const std::string& name) {
  std::vector<char> encoded;
  lt::bencode(std::back_inserter(encoded), maker.generate());
  fs::path torrent = folder / (name + ".torrent");
  std::ofstream(torrent, std::ios::binary)
      .write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
  return torrent;
}

}  // namespace

// Each byte is the low eight bits of one mt19937 draw, so equal size and seed give equal bytes.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

int PublisherPieceSize(std::int64_t size) {
  constexpr std::int64_t kLargeFile = 2 << 20;
  constexpr int kLargeFilePiece = 256 * 1024;
  lt::file_storage storage;
  // kLargeFile is 2 MiB. Piece size 0 lets libtorrent choose for this storage, with an empty file
  // counted as one byte. A 3 MiB file then gets that choice raised to 256 KiB if it is smaller.
  storage.add_file("file", std::max<std::int64_t>(size, 1));
  const int chosen = lt::create_torrent(storage, 0, lt::create_torrent::v1_only).piece_length();
  return size > kLargeFile ? std::max(chosen, kLargeFilePiece) : chosen;
}

fs::path MakeTorrent(const fs::path& folder, const TorrentSpec& spec) {
  fs::create_directories(folder);
  // The file must exist before add_files and set_piece_hashes, which read its size and bytes from
  // disk.
  std::ofstream(folder / spec.name, std::ios::binary)
      .write(spec.content.data(), static_cast<std::streamsize>(spec.content.size()));
  lt::file_storage storage;
  lt::add_files(storage, (folder / spec.name).string());
  const int pieceSize = spec.piece_size > 0
                            ? spec.piece_size
                            : PublisherPieceSize(static_cast<std::int64_t>(spec.content.size()));
  lt::create_torrent maker(storage, pieceSize, lt::create_torrent::v1_only);
  if (!spec.announce_url.empty()) maker.add_tracker(spec.announce_url);
  if (!spec.comment.empty()) maker.set_comment(spec.comment.c_str());
  lt::set_piece_hashes(maker, folder.string());
  return WriteTorrent(maker, folder, spec.name);
}

fs::path MakeZeroTorrent(const fs::path& folder, const std::string& name, std::int64_t size,
                         int piece_size) {
  lt::file_storage storage;
  storage.add_file(name, size);
  lt::create_torrent maker(storage, piece_size, lt::create_torrent::v1_only);
  // Full pieces of zeros share one hash computed once, and only a shorter last piece is hashed
  // over its own length. For example, 40 KiB in 16 KiB pieces gives 16, 16 and 8 KiB.
  const std::string zeros(static_cast<std::size_t>(piece_size), '\0');
  const lt::sha1_hash whole = lt::hasher(zeros.data(), piece_size).final();
  for (lt::piece_index_t piece{0}; piece < storage.end_piece(); ++piece) {
    const int length = storage.piece_size(piece);
    maker.set_hash(piece, length == piece_size ? whole : lt::hasher(zeros.data(), length).final());
  }
  return WriteTorrent(maker, folder, name);
}

std::string InfoHash(const fs::path& torrent_file) {
  lt::torrent_info info(torrent_file.string());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // The v1 hash is 20 bytes, and each byte becomes two digits, high nibble first, giving 40.
  for (char byte : info.info_hashes().v1) {
    hex += kDigits[(static_cast<unsigned char>(byte) >> 4) & 0xf];
    hex += kDigits[static_cast<unsigned char>(byte) & 0xf];
  }
  return hex;
}

std::string AnnounceReply(std::uint16_t port) {
  std::string peer = {
      '\x7f', '\0', '\0', '\x01', static_cast<char>(port >> 8), static_cast<char>(port & 0xff)};
  return "d8:intervali60e5:peers6:" + peer + "e";
}

std::string NoPeersReply() { return "d8:intervali60e5:peers0:e"; }

lt::settings_pack LoopbackSessionSettings() {
  lt::settings_pack pack;
  // Port 0 lets the system pick the listening port, which port() reads back.
  pack.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
  pack.set_bool(lt::settings_pack::enable_dht, false);
  pack.set_bool(lt::settings_pack::enable_lsd, false);
  pack.set_bool(lt::settings_pack::enable_upnp, false);
  pack.set_bool(lt::settings_pack::enable_natpmp, false);
  return pack;
}

LoopbackSeed::LoopbackSeed(int upload_limit, const std::string& client) {
  lt::settings_pack pack = LoopbackSessionSettings();
  // Keeps connections that libtorrent would otherwise close as redundant.
  pack.set_bool(lt::settings_pack::close_redundant_connections, false);
  // Every downloader comes from 127.0.0.1, one after another or side by side.
  pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
  pack.set_int(lt::settings_pack::upload_rate_limit, upload_limit);
  pack.set_str(lt::settings_pack::handshake_client_version, client);
  // No alerts are posted, and none are read.
  pack.set_int(lt::settings_pack::alert_mask, 0);
  session_ = std::make_unique<lt::session>(lt::session_params(std::move(pack)));
  // Peers on 127.0.0.1 are "local" and not rate limited unless they share the global class.
  lt::ip_filter classes;
  // The filter value is a bit set of peer classes, here only the global class's bit, over every
  // IPv4 and IPv6 address.
  const std::uint32_t global = 1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id);
  classes.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"), global);
  classes.add_rule(lt::make_address("::"),
                   lt::make_address("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), global);
  session_->set_peer_class_filter(classes);
}

LoopbackSeed::~LoopbackSeed() = default;

// The port actually bound, since the settings ask for port 0.
std::uint16_t LoopbackSeed::port() const { return session_->listen_port(); }

// A pack holding one setting changes only that setting, and the session's other settings stay.
void LoopbackSeed::SetUploadLimit(int upload_limit) {
  lt::settings_pack pack;
  pack.set_int(lt::settings_pack::upload_rate_limit, upload_limit);
  session_->apply_settings(std::move(pack));
}

void LoopbackSeed::NeverCallOut() {
  lt::settings_pack pack;
  pack.set_int(lt::settings_pack::connection_speed, 0);  // no outgoing connections
  session_->apply_settings(std::move(pack));
}

void LoopbackSeed::OneConnectionPerAddress() {
  lt::settings_pack pack;
  pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, false);
  pack.set_int(lt::settings_pack::utp_num_resends, 6);
  session_->apply_settings(std::move(pack));
}

void LoopbackSeed::TcpOnly() {
  lt::settings_pack pack;
  pack.set_bool(lt::settings_pack::enable_incoming_utp, false);
  pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
  session_->apply_settings(std::move(pack));
}

void LoopbackSeed::UtpOnly() {
  lt::settings_pack pack;
  pack.set_bool(lt::settings_pack::enable_incoming_tcp, false);
  pack.set_bool(lt::settings_pack::enable_outgoing_tcp, false);
  session_->apply_settings(std::move(pack));
}

void LoopbackSeed::Seed(const fs::path& torrent_file, const fs::path& content_folder) {
  lt::add_torrent_params params;
  // The torrent file is read anew, so clearing this object's trackers leaves the file as written.
  params.ti = std::make_shared<lt::torrent_info>(torrent_file.string());
  // The tracker names this seed: announcing there would make it meet itself, after which
  // it refuses every peer on 127.0.0.1.
  params.ti->clear_trackers();
  params.save_path = content_folder.string();
  // seed_mode has libtorrent take the content as complete without checking it first. Clearing
  // auto_managed and paused makes the torrent serve at once instead of waiting in a queue.
  params.flags |= lt::torrent_flags::seed_mode;
  params.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused);
  session_->add_torrent(std::move(params));
}

void LoopbackSeed::ConnectTo(std::uint16_t port) {
  for (const auto& torrent : session_->get_torrents()) {
    // Connects over TCP, and each seeded torrent makes its own connection to the same port.
    torrent.connect_peer(lt::tcp::endpoint(lt::make_address("127.0.0.1"), port));
  }
}

std::vector<std::string> LoopbackSeed::PeerClients() {
  std::vector<std::string> clients;
  for (const auto& torrent : session_->get_torrents()) {
    std::vector<lt::peer_info> peers;
    torrent.get_peer_info(peers);
    // One entry per connected peer and torrent, so a downloader on two torrents appears twice.
    for (const auto& peer : peers) clients.push_back(peer.client);
  }
  return clients;
}

}  // namespace kxw::service
