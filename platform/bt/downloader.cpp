// The downloaders of the BitTorrent engine.
#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/peer_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "common/download_names.h"
#include "platform/bt/bt_log.h"
#include "platform/bt/engine_impl.h"
#include "platform/bt/torrent_file.h"

namespace bt {

namespace {

// Runs `call` on the downloader; `fallback` for an unknown handle or a torrent that the
// session no longer has.
template <typename Result, typename Call>
Result Ask(const std::shared_ptr<Downloader>& downloader, Result fallback, Call call) {
  if (!downloader) return fallback;
  try {
    return call(*downloader);
  } catch (const std::exception& error) {
    qCDebug(lcBt) << "a downloader call failed:" << error.what();
    return fallback;
  }
}

template <typename Call>
void Tell(const std::shared_ptr<Downloader>& downloader, Call call) {
  Ask(downloader, 0, [&](Downloader& d) {
    call(d);
    return 0;
  });
}

int StateNumber(const lt::torrent_status& status) {
  if (status.errc) return kFailed;
  if (status.flags & lt::torrent_flags::paused) return kPaused;
  switch (status.state) {
    case lt::torrent_status::checking_files:
    case lt::torrent_status::checking_resume_data:
      return kChecking;
    case lt::torrent_status::downloading_metadata:
      return kFetchingMetadata;
    case lt::torrent_status::downloading:
      return kDownloading;
    case lt::torrent_status::finished:
      // The session calls a torrent finished once its wanted pieces have passed their hash
      // check, which may be before the last of them is on disk; its callers read the file.
      return status.total_wanted_done < status.total_wanted ? kDownloading : kFinished;
    case lt::torrent_status::seeding:
      return kSeeding;
    default:  // the former "allocating" follows "seeding"
      return static_cast<int>(status.state) == static_cast<int>(lt::torrent_status::seeding) + 1
                 ? kAllocating
                 : kQueued;
  }
}

PeerInfo ToPeerInfo(const lt::peer_info& peer) {
  PeerInfo info;
  info.download_speed = peer.payload_down_speed;
  info.upload_speed = peer.payload_up_speed;
  info.downloaded = static_cast<std::uint64_t>(std::max<std::int64_t>(peer.total_download, 0));
  info.uploaded = static_cast<std::uint64_t>(std::max<std::int64_t>(peer.total_upload, 0));
  const auto& address = peer.ip.address();
  info.address = (address.is_v6() ? "[" + address.to_string() + "]" : address.to_string()) + ":" +
                 std::to_string(peer.ip.port());
  bool web_seed = peer.connection_type & (lt::peer_info::web_seed | lt::peer_info::http_seed);
  info.client = web_seed ? "URL seed " + peer.client : peer.client;
  info.lets_ask = peer.connection_type == lt::peer_info::standard_bittorrent &&
                  (peer.flags & lt::peer_info::interesting) &&
                  !(peer.flags & lt::peer_info::remote_choked);
  return info;
}

// The listening addresses of the downloader's connected peers: those it called (a peer that
// called in shows a port of its own choosing). Web seeds are no peers.
std::vector<lt::tcp::endpoint> CalledPeers(const Downloader& downloader) {
  std::vector<lt::tcp::endpoint> called;
  try {
    std::vector<lt::peer_info> peers;
    downloader.torrent.get_peer_info(peers);
    for (const auto& peer : peers) {
      if ((peer.flags & lt::peer_info::outgoing_connection) &&
          peer.connection_type == lt::peer_info::standard_bittorrent)
        called.push_back(peer.ip);
    }
  } catch (const std::exception& error) {
    // The session no longer has the torrent: no peers to keep.
    qCDebug(lcBt) << "no peers of a downloader:" << error.what();
  }
  return called;
}

// The torrent's index of the downloader's content file `index`, if there is one.
std::optional<lt::file_index_t> ContentFile(const Downloader* downloader, int index) {
  if (!downloader || index < 0 || static_cast<std::size_t>(index) >= downloader->files.size())
    return std::nullopt;
  return downloader->files[static_cast<std::size_t>(index)];
}

}  // namespace

std::vector<lt::tcp::endpoint> Engine::Impl::KnownPeers(const Downloader& downloader) {
  std::lock_guard lock(mutex);
  auto known = known_peers.find(downloader.info->info_hashes());
  return known == known_peers.end() ? std::vector<lt::tcp::endpoint>() : known->second;
}

FileStamp StampOf(const std::string& path) {
  FileStamp stamp{path, -1, 0};
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    stamp.size = st.st_size;
    stamp.modified = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changed = std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
  }
  return stamp;
}

bool StillAsStamped(const std::vector<FileStamp>& stamps) {
  if (stamps.empty()) return false;
  for (const FileStamp& stamp : stamps)
    if (stamp.size < 0 || !(StampOf(stamp.path) == stamp)) return false;
  return true;
}

namespace {

// How long a release waits for the downloader's files to be written out.
constexpr std::chrono::seconds kFlushWait{3};

std::vector<FileStamp> StampFiles(const Downloader& downloader) {
  std::vector<FileStamp> stamps;
  for (lt::file_index_t file : downloader.files)
    stamps.push_back(StampOf(downloader.info->files().file_path(file, downloader.save_folder)));
  return stamps;
}

}  // namespace

bool Engine::Impl::FlushAndWait(const lt::torrent_handle& torrent) {
  std::unique_lock lock(flush_mutex);
  flush_waits[torrent] = false;
  try {
    torrent.flush_cache();
  } catch (const std::exception& error) {
    qCDebug(lcBt) << "a downloader was not flushed:" << error.what();
    flush_waits.erase(torrent);
    return false;
  }
  const bool flushed = flush_done.wait_for(lock, kFlushWait, [&] { return flush_waits[torrent]; });
  flush_waits.erase(torrent);
  if (!flushed) qCDebug(lcBt) << "a released downloader's files were not written out in time";
  return flushed;
}

void Engine::Impl::TakeFlushed(const lt::torrent_handle& torrent) {
  {
    std::lock_guard lock(flush_mutex);
    auto waiting = flush_waits.find(torrent);
    if (waiting == flush_waits.end()) return;
    waiting->second = true;
  }
  flush_done.notify_all();
}

// The files are stamped only once the session has written out all it received: a write
// after the stamp would look like a change made by someone else.
std::vector<FileStamp> Engine::Impl::StampWrittenFiles(const Downloader& downloader) {
  return FlushAndWait(downloader.torrent) ? StampFiles(downloader) : std::vector<FileStamp>();
}

void Engine::Impl::RememberPieces(Downloader& downloader) {
  const lt::info_hash_t hash = downloader.info->info_hashes();
  std::optional<std::vector<FileStamp>> paused_files;
  {
    std::lock_guard lock(downloader.stamps_mutex);
    paused_files.swap(downloader.paused_files);
  }
  if (paused_files && !StillAsStamped(*paused_files)) {
    qCDebug(lcBt).noquote() << "files changed while their torrent was paused, left unclaimed:"
                            << QString::fromStdString(downloader.info->name());
    std::lock_guard lock(mutex);
    left_pieces.erase(hash);
    return;
  }
  LeftPieces left{downloader.save_folder, downloader.info->name(), {}, {}};
  try {
    left.have = downloader.torrent.status(lt::torrent_handle::query_pieces).pieces;
  } catch (const std::exception& error) {
    qCDebug(lcBt) << "no pieces of a downloader:" << error.what();
  }
  if (!left.have.none_set()) left.files = StampWrittenFiles(downloader);
  std::lock_guard lock(mutex);
  if (left.have.none_set())
    left_pieces.erase(hash);
  else
    left_pieces[hash] = std::move(left);
}

// A file changed, cut short or gone since the release makes the torrent check its files
// before it reports anything, as a torrent that left nothing does.
void Engine::Impl::PutLeftState(const Downloader& downloader, lt::add_torrent_params& params) {
  std::lock_guard lock(mutex);
  const lt::info_hash_t hash = downloader.info->info_hashes();
  if (auto known = known_peers.find(hash); known != known_peers.end()) params.peers = known->second;
  auto left = left_pieces.find(hash);
  if (left == left_pieces.end() || left->second.save_folder != downloader.save_folder ||
      left->second.top_name != downloader.info->name() ||
      left->second.have.size() != downloader.info->num_pieces())
    return;
  if (StillAsStamped(left->second.files))
    params.have_pieces = left->second.have;
  else
    qCDebug(lcBt).noquote() << "files changed since their torrent was released, checked again:"
                            << QString::fromStdString(downloader.info->name());
}

void Engine::Impl::RememberPeers(const Downloader& downloader) {
  std::vector<lt::tcp::endpoint> called = CalledPeers(downloader);
  if (called.empty()) return;  // keeps those of an earlier moment, e.g. before a pause
  std::lock_guard lock(mutex);
  known_peers[downloader.info->info_hashes()] = std::move(called);
}

namespace {

// libtorrent makes a file that the torrent flags executable with the execute bits on, and
// keeps the mode of a file that is already there: such a file is made first, empty and
// without them, or loses them when it is there, so that it never has them.
void MakeFilesPlain(const lt::torrent_info& info, const std::string& save_folder) {
  const lt::file_storage& files = info.files();
  for (lt::file_index_t index : files.file_range()) {
    if (files.pad_file_at(index) || !(files.file_flags(index) & lt::file_storage::flag_executable))
      continue;
    const std::filesystem::path path = files.file_path(index, save_folder);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      qCDebug(lcBt) << "a file flagged executable was not made beforehand:" << path.c_str();
      continue;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111))
      fchmod(fd, st.st_mode & 07666);
    close(fd);
  }
}

}  // namespace

Handle Engine::Downloader_Initialize(const std::string& torrent_file,
                                     const std::string& save_folder, const std::string& file_name) {
  auto torrent = LoadTorrent(torrent_file);
  if (!torrent || save_folder.empty()) return 0;
  const std::shared_ptr<lt::torrent_info>& info = torrent->info;
  // A link would lead the files of other downloads, or anything written to its name, away.
  if (HoldsLink(*info)) return 0;
  if (!file_name.empty() && !NameFiles(*info, file_name)) return 0;
  MakeFilesPlain(*info, save_folder);

  auto downloader = std::make_shared<Downloader>();
  downloader->info = info;
  downloader->files = ContentFiles(*info);
  downloader->content_size = ContentSize(*info);
  downloader->save_folder = save_folder;
  downloader->priorities.assign(static_cast<std::size_t>(info->num_pieces()), lt::default_priority);

  lt::add_torrent_params params;
  params.ti = std::make_shared<lt::torrent_info>(*info);
  params.save_path = save_folder;
  params.flags |= lt::torrent_flags::paused;
  params.flags &= ~lt::torrent_flags::auto_managed;
  params.flags |= lt::torrent_flags::duplicate_is_error;
  // Called at the session's next tick, without waiting for trackers or for the peers to
  // call, and, added again where its predecessor left its pieces, without checking them.
  impl_->PutLeftState(*downloader, params);

  std::lock_guard lock(impl_->mutex);
  if (!impl_->session) return 0;
  lt::error_code error;
  downloader->torrent = impl_->session->add_torrent(std::move(params), error);
  if (error || !downloader->torrent.is_valid()) return 0;
  Handle handle = impl_->next_downloader++;
  if (impl_->next_downloader == 0) impl_->next_downloader = 1;
  impl_->downloaders[handle] = std::move(downloader);
  impl_->CountDownloaders(impl_->downloaders.size());
  return handle;
}

void Engine::Downloader_SetDownloadSequence(Handle handle, bool in_order) {
  Tell(impl_->Find(handle), [&](Downloader& d) {
    if (in_order)
      d.torrent.set_flags(lt::torrent_flags::sequential_download);
    else
      d.torrent.unset_flags(lt::torrent_flags::sequential_download);
  });
}

// The peers it had called are named to it again: each naming gives a peer whose calls
// failed one more try, so a resumed downloader never waits for a tracker to name them. Files
// changed, cut short or gone while it was paused are checked before it reports anything: its
// pieces are those found sound, and a missing file is downloaded again.
void Engine::Downloader_Resume(Handle handle) {
  auto downloader = impl_->Find(handle);
  if (!downloader) return;
  const std::vector<lt::tcp::endpoint> known = impl_->KnownPeers(*downloader);
  std::optional<std::vector<FileStamp>> paused_files;
  {
    std::lock_guard lock(downloader->stamps_mutex);
    paused_files.swap(downloader->paused_files);
  }
  const bool check = paused_files && !StillAsStamped(*paused_files);
  if (check)
    qCDebug(lcBt).noquote() << "files changed while their torrent was paused, checked again:"
                            << QString::fromStdString(downloader->info->name());
  Tell(downloader, [&](Downloader& d) {
    if (check) d.torrent.force_recheck();
    d.torrent.resume();
    for (const auto& peer : known) d.torrent.connect_peer(peer);
  });
}

void Engine::Downloader_CallPeersAgain(Handle handle) {
  auto downloader = impl_->Find(handle);
  if (!downloader) return;
  const std::vector<lt::tcp::endpoint> known = impl_->KnownPeers(*downloader);
  {
    std::lock_guard lock(impl_->calls_again_mutex);
    for (const auto& peer : known) impl_->calls_again.emplace_back(downloader->torrent, peer);
  }
  {
    std::lock_guard lock(impl_->pump_mutex);
    impl_->alerts_waiting = true;  // wakes the pump, which makes the calls
  }
  impl_->pump_wake.notify_one();
  Tell(downloader, [&](Downloader& d) {
    d.torrent.force_reannounce(0, -1, lt::torrent_handle::ignore_min_interval);
  });
}

// The peers are remembered first: pausing closes their connections, and the torrent may be
// released and added again (whose peers would then be lost). A downloader with pieces on disk
// stamps its files once they are written out; a second pause keeps the first stamps.
void Engine::Downloader_Pause(Handle handle) {
  auto downloader = impl_->Find(handle);
  if (!downloader) return;
  impl_->RememberPeers(*downloader);
  Tell(downloader, [](Downloader& d) { d.torrent.pause(); });
  {
    std::lock_guard lock(downloader->stamps_mutex);
    if (downloader->paused_files) return;
  }
  const bool has_pieces =
      Ask(downloader, false, [](Downloader& d) { return d.torrent.status({}).num_pieces > 0; });
  if (!has_pieces) return;
  std::vector<FileStamp> stamps = impl_->StampWrittenFiles(*downloader);
  std::lock_guard lock(downloader->stamps_mutex);
  downloader->paused_files = std::move(stamps);
}

bool Engine::Downloader_IsPaused(Handle handle) {
  return Ask(impl_->Find(handle), false,
             [](Downloader& d) { return bool(d.torrent.flags() & lt::torrent_flags::paused); });
}

// The downloader stops first and what it received is written out, so that nothing is
// written to its files once their pieces are recorded, or once they are deleted.
void Engine::Downloader_Release(Handle handle, bool delete_files) {
  if (auto downloader = impl_->Find(handle)) {
    if (!delete_files) impl_->RememberPeers(*downloader);
    Tell(downloader, [](Downloader& d) { d.torrent.pause(); });
    if (delete_files)
      impl_->FlushAndWait(downloader->torrent);
    else
      impl_->RememberPieces(*downloader);
  }
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->downloaders.find(handle);
  if (found == impl_->downloaders.end()) return;
  if (delete_files) {
    impl_->known_peers.erase(found->second->info->info_hashes());
    impl_->left_pieces.erase(found->second->info->info_hashes());
  }
  if (impl_->session) {
    lt::remove_flags_t flags{};
    if (delete_files) flags = lt::session::delete_files | lt::session::delete_partfile;
    impl_->session->remove_torrent(found->second->torrent, flags);
  }
  impl_->downloaders.erase(found);
  impl_->CountDownloaders(impl_->downloaders.size());
}

// libtorrent sends the address as it is given: a blank in it would make the request line
// one that servers refuse.
void Engine::Downloader_AddHttpDownload(Handle handle, const std::string& url) {
  const std::string tidy = kxw::TidyUrl(url);
  if (tidy.empty()) return;
  Tell(impl_->Find(handle), [&](Downloader& d) { d.torrent.add_url_seed(tidy); });
}

int Engine::Downloader_GetPieceCount(Handle handle) {
  return Ask(impl_->Find(handle), 0, [](Downloader& d) { return d.info->num_pieces(); });
}

int Engine::Downloader_GetPieceSize(Handle handle) {
  return Ask(impl_->Find(handle), 0, [](Downloader& d) { return d.info->piece_length(); });
}

void Engine::Downloader_SetPiecePrioritize(Handle handle, int piece, int priority) {
  Tell(impl_->Find(handle), [&](Downloader& d) {
    std::lock_guard lock(d.priorities_mutex);
    if (piece >= 0 && static_cast<std::size_t>(piece) < d.priorities.size())
      d.priorities[static_cast<std::size_t>(piece)] =
          priority == 0 ? lt::dont_download : lt::default_priority;
  });
}

void Engine::Downloader_ApplyPrioritize(Handle handle) {
  Tell(impl_->Find(handle), [](Downloader& d) {
    std::vector<lt::download_priority_t> priorities;
    {
      std::lock_guard lock(d.priorities_mutex);
      priorities = d.priorities;
    }
    d.torrent.prioritize_pieces(priorities);
  });
}

int Engine::Downloader_GetState(Handle handle) {
  return Ask(impl_->Find(handle), static_cast<int>(kFailed),
             [](Downloader& d) { return StateNumber(d.torrent.status({})); });
}

std::int64_t Engine::Downloader_GetDownloadedBytes(Handle handle) {
  return Ask(impl_->Find(handle), std::int64_t{0},
             [](Downloader& d) { return d.torrent.status({}).total_done; });
}

std::int64_t Engine::Downloader_GetReceivedBytes(Handle handle) {
  return Ask(impl_->Find(handle), std::int64_t{0},
             [](Downloader& d) { return d.torrent.status({}).total_payload_download; });
}

std::int64_t Engine::Downloader_GetUploadedBytes(Handle handle) {
  return Ask(impl_->Find(handle), std::int64_t{0},
             [](Downloader& d) { return d.torrent.status({}).total_payload_upload; });
}

std::int32_t Engine::Downloader_GetDownloadSpeed(Handle handle) {
  return Ask(impl_->Find(handle), std::int32_t{0},
             [](Downloader& d) { return d.torrent.status({}).download_payload_rate; });
}

std::int32_t Engine::Downloader_GetUploadSpeed(Handle handle) {
  return Ask(impl_->Find(handle), std::int32_t{0},
             [](Downloader& d) { return d.torrent.status({}).upload_payload_rate; });
}

double Engine::Downloader_GetShareRate(Handle handle) {
  return Ask(impl_->Find(handle), 0.0, [](Downloader& d) {
    lt::torrent_status status = d.torrent.status({});
    return status.total_payload_download > 0
               ? static_cast<double>(status.total_payload_upload) /
                     static_cast<double>(status.total_payload_download)
               : 0.0;
  });
}

std::optional<DownloaderInfo> Engine::GetDownloaderInfo(Handle handle) {
  auto downloader = impl_->Find(handle);
  if (!downloader) return std::nullopt;
  return DownloaderInfo{downloader->content_size, InfoHashText(*downloader->info)};
}

std::optional<std::string> Engine::Downloader_GetInfoHash(Handle handle) {
  auto downloader = impl_->Find(handle);
  if (!downloader) return std::nullopt;
  return InfoHashText(*downloader->info);
}

int Engine::Downloader_GetFileCount(Handle handle) {
  auto downloader = impl_->Find(handle);
  return downloader ? static_cast<int>(downloader->files.size()) : 0;
}

std::optional<std::string> Engine::Downloader_GetFilePathName(Handle handle, int index) {
  auto downloader = impl_->Find(handle);
  auto file = ContentFile(downloader.get(), index);
  if (!file) return std::nullopt;
  return downloader->info->files().file_path(*file, downloader->save_folder);
}

std::int64_t Engine::Downloader_GetFileSize(Handle handle, int index) {
  auto downloader = impl_->Find(handle);
  auto file = ContentFile(downloader.get(), index);
  return file ? downloader->info->files().file_size(*file) : 0;
}

PeerNums Engine::Downloader_GetPeerNums(Handle handle) {
  return Ask(impl_->Find(handle), PeerNums(), [](Downloader& d) {
    lt::torrent_status status = d.torrent.status({});
    PeerNums nums;
    nums.peers_connected = status.num_peers;
    nums.completed = status.num_complete;
    nums.seeds_connected = status.num_seeds;
    nums.downloading = status.num_incomplete;
    nums.seeds_online = status.list_seeds;
    nums.peers_online = status.list_peers;
    return nums;
  });
}

std::optional<std::vector<PeerInfo>> Engine::GetDownloaderPeerInfoList(Handle handle) {
  using List = std::optional<std::vector<PeerInfo>>;
  return Ask(impl_->Find(handle), List(), [](Downloader& d) {
    std::vector<lt::peer_info> peers;
    d.torrent.get_peer_info(peers);
    std::vector<PeerInfo> list;
    for (const auto& peer : peers) list.push_back(ToPeerInfo(peer));
    return List(std::move(list));
  });
}

}  // namespace bt
