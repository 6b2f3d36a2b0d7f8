// The inside of bt::Engine, shared by its source files: the session and its settings, the
// downloaders and opened torrent files, the alert pump and the engine-wide figures.
#pragma once

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/bitfield.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/bt/engine.h"
#include "platform/bt/session_settings.h"
#include "platform/bt/torrent_file.h"

namespace bt {

namespace lt = libtorrent;

// A file as it lies on disk: its size, modification time and status change time
// (nanoseconds). The status change time cannot be set back: a file written and given its old
// modification time again still differs.
struct FileStamp {
  std::string path;
  std::int64_t size = -1;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`; a size of -1 when there is none.
FileStamp StampOf(const std::string& path);
// True when every file still has its stamp; false for no stamps at all (the files were not
// seen written out).
bool StillAsStamped(const std::vector<FileStamp>& stamps);

struct Downloader {
  lt::torrent_handle torrent;
  std::shared_ptr<const lt::torrent_info> info;  // the engine's own copy, with renames
  std::vector<lt::file_index_t> files;           // content files, padding left out
  std::int64_t content_size = 0;
  std::string save_folder;

  std::mutex priorities_mutex;
  std::vector<lt::download_priority_t> priorities;  // applied by ApplyPrioritize

  // While paused by Downloader_Pause with pieces on disk: its files as they were once
  // everything it received was written (empty when that was not seen). A resume checks
  // files that changed since before it trusts its pieces. Guarded by `stamps_mutex`.
  std::mutex stamps_mutex;
  std::optional<std::vector<FileStamp>> paused_files;
};

struct Engine::Impl {
  explicit Impl(EngineSettings engine_settings) : settings(std::move(engine_settings)) {}

  // Records a change of the chosen settings and applies it to the running session.
  template <typename Change>
  void Choose(Change change) {
    std::lock_guard lock(mutex);
    change(chosen);
    if (!session) return;
    lt::settings_pack pack;
    PutChosen(pack, chosen, settings);
    session->apply_settings(std::move(pack));
  }

  std::shared_ptr<Downloader> Find(Handle handle) {
    std::lock_guard lock(mutex);
    auto found = downloaders.find(handle);
    return found == downloaders.end() ? nullptr : found->second;
  }

  // Records the peers that the downloader has called as the known peers of its torrent,
  // unless it is connected to none. Takes `mutex`.
  void RememberPeers(const Downloader& downloader);
  // The known peers of the downloader's torrent. Takes `mutex`.
  std::vector<lt::tcp::endpoint> KnownPeers(const Downloader& downloader);
  // The stamps of the downloader's files once everything it received is written; empty when
  // that was not seen in time. The downloader is paused.
  std::vector<FileStamp> StampWrittenFiles(const Downloader& downloader);
  // Records the pieces that the downloader has on disk, with the stamps of its files once
  // everything it received is written, before it is released keeping its files. The
  // downloader is paused. A downloader whose files changed while it was paused leaves no
  // pieces: the torrent added again checks its files. Takes `mutex`.
  void RememberPieces(Downloader& downloader);
  // Asks the session to write out what waits for the torrent's files and waits (a short
  // while at most) until it has; false when it has not.
  bool FlushAndWait(const lt::torrent_handle& torrent);
  // Records a cache_flushed_alert for FlushAndWait; on the pump's thread.
  void TakeFlushed(const lt::torrent_handle& torrent);
  // What the torrent added again starts from: the known peers of the downloader's torrent,
  // and the pieces its predecessor left in the same place. Takes `mutex`.
  void PutLeftState(const Downloader& downloader, lt::add_torrent_params& params);

  void StartPump();
  void StopPump();
  void Pump();
  // Whether the pump asks for the session's counters; with `pump_mutex` held.
  bool StatsWanted(std::chrono::steady_clock::time_point now) const;
  // Records how many downloaders there are: the counters are asked for, and the session
  // ticks at its usual pace, while any is. With `mutex` held.
  void CountDownloaders(std::size_t count);
  // Records that someone reads the figures: the counters are asked for a while.
  void AskedForStats();
  void TakeStats(const lt::session_stats_alert& alert);
  // Speeds are zero, and the next counters start a new measure.
  void PauseStats();

  const EngineSettings settings;

  std::mutex mutex;  // guards the members up to the pump's
  std::unique_ptr<lt::session> session;
  std::unique_ptr<lt::session_proxy> ending;  // a session that PreShutdown began to end
  ChosenSettings chosen;
  std::map<Handle, std::shared_ptr<Downloader>> downloaders;
  // The peers (their listening addresses) that the last downloader of each torrent was
  // connected to when it was released keeping its files: the torrent added again starts
  // with them.
  std::map<lt::info_hash_t, std::vector<lt::tcp::endpoint>> known_peers;
  // The pieces that the last downloader of each torrent had when it was released keeping
  // its files, with where they lie and how its files looked then: the torrent added again
  // there takes them without checking its files, and calls its known peers at once, as
  // long as no file has changed since. Otherwise it checks its files first.
  struct LeftPieces {
    std::string save_folder;
    std::string top_name;  // the file's (or top folder's) name
    lt::typed_bitfield<lt::piece_index_t> have;
    std::vector<FileStamp> files;  // empty: the files were not seen written out
  };
  std::map<lt::info_hash_t, LeftPieces> left_pieces;
  std::map<TorrentHandle, TorrentFile> torrents;
  Handle next_downloader = 1;
  TorrentHandle next_torrent = 1;

  // The alert pump; it runs while `session` does and uses only its own members.
  lt::session* pumped = nullptr;
  std::thread pump;
  std::mutex pump_mutex;
  std::condition_variable pump_wake;
  bool pump_stop = false;
  bool alerts_waiting = false;
  std::size_t downloader_count = 0;
  std::chrono::steady_clock::time_point stats_asked_until;

  // Calls over uTP (transport_fallback.cpp), on the pump's thread. Outgoing calls are TCP only,
  // except for a peer whose TCP call closed before its handshake: that peer is named to its
  // torrent again with outgoing uTP on, which stays on until the call is made (or a short
  // while has passed).
  using PeerCall = std::pair<lt::torrent_handle, lt::tcp::endpoint>;
  void TakeCall(const lt::peer_connect_alert& alert);
  void TakeClose(const lt::peer_disconnected_alert& alert);
  void SetOutgoingUtp(bool on);
  // Turns outgoing uTP off when the calls it was on for are made or have waited too long.
  void EndUtpCallsIfDue(std::chrono::steady_clock::time_point now);
  // Names the peer to its torrent again: over uTP at once when its TCP call closed before its
  // handshake earlier, else as libtorrent chooses.
  void CallAgain(const PeerCall& call);
  // Makes the calls that Downloader_CallPeersAgain asked for.
  void TakeCallsAgain();
  std::set<PeerCall> tcp_calls;  // outgoing TCP connections not yet closed
  std::set<PeerCall> utp_calls;  // peers to be called over uTP
  std::chrono::steady_clock::time_point utp_calls_end;
  std::set<lt::tcp::endpoint> tcp_refused;  // peers whose TCP call closed before its handshake
  // Calls asked for by Downloader_CallPeersAgain, made on the pump's thread.
  std::mutex calls_again_mutex;
  std::vector<PeerCall> calls_again;

  // Told when a downloader may have got every piece it wants; called by the pump.
  std::mutex listener_mutex;
  std::function<void()> wanted_pieces_listener;
  void TellWantedPieces();

  // Torrents whose flush FlushAndWait waits for; true once it has come.
  std::mutex flush_mutex;
  std::condition_variable flush_done;
  std::map<lt::torrent_handle, bool> flush_waits;

  std::mutex stats_mutex;
  KernelInfo stats;
  std::chrono::steady_clock::time_point stats_time;
  bool has_stats = false;
};

}  // namespace bt
