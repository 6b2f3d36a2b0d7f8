// The session's life, engine-wide settings and figures, the alert pump and torrent files.
#include <sys/stat.h>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/session_stats.hpp>

#include <algorithm>

#include "platform/bt/bt_log.h"
#include "platform/bt/engine_impl.h"
#include "platform/bt/torrent_file.h"

namespace bt {

namespace {

// How often the session's counters are asked for while they are wanted, and how long they
// are wanted after the figures were read.
constexpr std::chrono::seconds kStatsPeriod{1};
constexpr std::chrono::seconds kStatsAskedFor{10};

// Positions of the session counters that the engine reports.
struct Metrics {
  int received = lt::find_metric_idx("net.recv_payload_bytes");
  int sent = lt::find_metric_idx("net.sent_payload_bytes");
  int dht_nodes = lt::find_metric_idx("dht.dht_nodes");
  int dht_cached = lt::find_metric_idx("dht.dht_node_cache");
};

std::int64_t Counter(lt::span<std::int64_t const> counters, int index) {
  return index >= 0 && index < counters.size() ? counters[index] : 0;
}

// A downloaded file is data, never a program: libtorrent makes a file that the torrent flags
// executable with the execute bits on, and they go once the torrent has its pieces and they
// are all written (a file may be made by the last write, after the torrent has finished).
void DropExecuteBits(const lt::torrent_handle& torrent) {
  try {
    const std::shared_ptr<const lt::torrent_info> info = torrent.torrent_file();
    if (!info) return;
    const std::string folder = torrent.status(lt::torrent_handle::query_save_path).save_path;
    const lt::file_storage& files = info->files();
    for (lt::file_index_t index : files.file_range()) {
      if (files.pad_file_at(index)) continue;
      const std::string path = files.file_path(index, folder);
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        chmod(path.c_str(), st.st_mode & ~(S_IXUSR | S_IXGRP | S_IXOTH) & 07777);
    }
  } catch (const std::exception& error) {
    qCDebug(lcBt) << "the files of a finished torrent were not checked:" << error.what();
  }
}

// Writes out what is waiting for the torrent's files; a cache_flushed_alert follows.
void FlushFiles(const lt::torrent_handle& torrent) {
  try {
    torrent.flush_cache();
  } catch (const std::exception& error) {
    qCDebug(lcBt) << "a finished torrent was not flushed:" << error.what();
  }
}

// Traces the errors that libtorrent reports only as alerts: a torrent stopped by an error, a
// file it cannot read or write, a tracker that fails, a port it cannot listen on.
void TraceError(const lt::alert& alert) {
  switch (alert.type()) {
    case lt::torrent_error_alert::alert_type:
    case lt::file_error_alert::alert_type:
    case lt::tracker_error_alert::alert_type:
    case lt::listen_failed_alert::alert_type:
      qCDebug(lcBt).noquote() << alert.what() << QString::fromStdString(alert.message());
      break;
    default:
      break;
  }
}

std::int32_t Rate(std::int64_t bytes, double seconds) {
  if (seconds <= 0 || bytes <= 0) return 0;
  return static_cast<std::int32_t>(std::min(static_cast<double>(bytes) / seconds, 2147483647.0));
}

}  // namespace

Engine::Engine(EngineSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

Engine::~Engine() { Shutdown(); }

bool Engine::Startup(std::uint16_t listen_port, const std::string& identifier) {
  std::unique_ptr<lt::session_proxy> previous;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->session) return true;
    previous = std::move(impl_->ending);
  }
  previous.reset();  // waits for a session that PreShutdown left ending

  std::lock_guard lock(impl_->mutex);
  if (impl_->session) return true;
  lt::settings_pack pack = StartSettings(impl_->settings, listen_port, identifier);
  PutChosen(pack, impl_->chosen, impl_->settings);
  try {
    impl_->session = std::make_unique<lt::session>(lt::session_params(std::move(pack)));
  } catch (const std::exception& error) {
    qCDebug(lcBt) << "the session did not start:" << error.what();
    return false;
  }
  impl_->StartPump();
  return true;
}

std::uint16_t Engine::GetListenPort() {
  std::lock_guard lock(impl_->mutex);
  return impl_->session ? impl_->session->listen_port() : 0;
}

void Engine::DHT_Start() {
  impl_->Choose([](ChosenSettings& chosen) { chosen.dht = true; });
}

void Engine::SetUserAgent(const std::string& user_agent) {
  impl_->Choose([&](ChosenSettings& chosen) { chosen.user_agent = user_agent; });
}

void Engine::SetEncryptSetting(int policy, bool prefer_full) {
  impl_->Choose([&](ChosenSettings& chosen) {
    chosen.encryption_policy = policy;
    chosen.prefer_full_encryption = prefer_full;
  });
}

void Engine::SetProxy(const ProxySettings& proxy) {
  impl_->Choose([&](ChosenSettings& chosen) { chosen.proxy = proxy; });
}

void Engine::PreShutdown() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->session) return;
  impl_->StopPump();
  impl_->downloaders.clear();
  impl_->ending = std::make_unique<lt::session_proxy>(impl_->session->abort());
  impl_->session.reset();  // returns at once: the proxy keeps the network thread
  std::lock_guard stats_lock(impl_->stats_mutex);
  impl_->stats = KernelInfo();
  impl_->has_stats = false;
}

void Engine::Shutdown() {
  PreShutdown();
  std::unique_ptr<lt::session_proxy> ending;
  {
    std::lock_guard lock(impl_->mutex);
    ending = std::move(impl_->ending);
  }
  ending.reset();  // waits until the session is gone
}

void Engine::SetWantedPiecesListener(std::function<void()> listener) {
  std::lock_guard lock(impl_->listener_mutex);
  impl_->wanted_pieces_listener = std::move(listener);
}

void Engine::Impl::TellWantedPieces() {
  std::lock_guard lock(listener_mutex);
  if (wanted_pieces_listener) wanted_pieces_listener();
}

KernelInfo Engine::GetKernelInfo() {
  std::uint16_t port = GetListenPort();
  impl_->AskedForStats();
  std::lock_guard lock(impl_->stats_mutex);
  KernelInfo info = impl_->stats;
  info.listen_port = port;
  return info;
}

TorrentHandle Engine::OpenTorrent(const std::string& torrent_file) {
  auto torrent = LoadTorrent(torrent_file);
  if (!torrent) return 0;
  std::lock_guard lock(impl_->mutex);
  TorrentHandle handle = impl_->next_torrent++;
  impl_->torrents[handle] = std::move(*torrent);
  return handle;
}

std::string Engine::Torrent_GetInfoHash(TorrentHandle torrent) {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->torrents.find(torrent);
  return found == impl_->torrents.end() ? std::string() : InfoHashText(*found->second.info);
}

std::string Engine::Torrent_GetComment(TorrentHandle torrent) {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->torrents.find(torrent);
  return found == impl_->torrents.end() ? std::string() : found->second.comment;
}

void Engine::ReleaseTorrent(TorrentHandle torrent) {
  std::lock_guard lock(impl_->mutex);
  impl_->torrents.erase(torrent);
}

// Called with `mutex` held, right after the session has started.
void Engine::Impl::StartPump() {
  pumped = session.get();
  tcp_calls.clear();
  utp_calls.clear();
  tcp_refused.clear();
  {
    std::lock_guard lock(calls_again_mutex);
    calls_again.clear();
  }
  {
    std::lock_guard lock(pump_mutex);
    pump_stop = false;
    alerts_waiting = false;
    downloader_count = 0;
    stats_asked_until = {};
  }
  session->set_alert_notify([this] {
    {
      std::lock_guard lock(pump_mutex);
      alerts_waiting = true;
    }
    pump_wake.notify_one();
  });
  pump = std::thread([this] { Pump(); });
}

// Called with `mutex` held, before the session ends.
void Engine::Impl::StopPump() {
  {
    std::lock_guard lock(pump_mutex);
    pump_stop = true;
  }
  pump_wake.notify_one();
  if (pump.joinable()) pump.join();
  session->set_alert_notify([] {});
  pumped = nullptr;
}

// Takes the session's alerts as they come, and asks for its counters every second while they
// are wanted. Otherwise it sleeps until an alert comes: an idle session wakes no one.
void Engine::Impl::Pump() {
  auto next_stats = std::chrono::steady_clock::now();
  bool measuring = false;
  std::vector<lt::alert*> alerts;
  std::unique_lock lock(pump_mutex);
  while (!pump_stop) {
    const auto woken = [this] { return pump_stop || alerts_waiting; };
    if (!utp_calls.empty())
      pump_wake.wait_until(lock, std::min(next_stats, utp_calls_end), woken);
    else if (StatsWanted(std::chrono::steady_clock::now()))
      pump_wake.wait_until(lock, next_stats, woken);
    else
      pump_wake.wait(lock,
                     [&] { return woken() || StatsWanted(std::chrono::steady_clock::now()); });
    if (pump_stop) break;
    alerts_waiting = false;
    const auto now = std::chrono::steady_clock::now();
    const bool wanted = StatsWanted(now);
    lock.unlock();
    if (!wanted && measuring) PauseStats();
    measuring = wanted;
    if (wanted && now >= next_stats) {
      pumped->post_session_stats();
      next_stats = now + kStatsPeriod;
    }
    pumped->pop_alerts(&alerts);
    EndUtpCallsIfDue(now);
    TakeCallsAgain();
    for (lt::alert* alert : alerts) {
      if (auto* stats_alert = lt::alert_cast<lt::session_stats_alert>(alert))
        TakeStats(*stats_alert);
      else if (auto* call = lt::alert_cast<lt::peer_connect_alert>(alert))
        TakeCall(*call);
      else if (auto* closed = lt::alert_cast<lt::peer_disconnected_alert>(alert))
        TakeClose(*closed);
      else if (auto* finished = lt::alert_cast<lt::torrent_finished_alert>(alert)) {
        FlushFiles(finished->handle);
        TellWantedPieces();
      } else if (auto* flushed = lt::alert_cast<lt::cache_flushed_alert>(alert)) {
        // The bits go before a waiting release stamps the files: the change would read as
        // someone else's.
        DropExecuteBits(flushed->handle);
        TakeFlushed(flushed->handle);
        // The session may call a torrent finished before its last piece is on disk.
        TellWantedPieces();
      } else if (lcBt().isDebugEnabled())
        TraceError(*alert);
    }
    lock.lock();
  }
}

bool Engine::Impl::StatsWanted(std::chrono::steady_clock::time_point now) const {
  return downloader_count > 0 || now < stats_asked_until;
}

void Engine::Impl::CountDownloaders(std::size_t count) {
  bool had = false;
  {
    std::lock_guard lock(pump_mutex);
    had = downloader_count > 0;
    downloader_count = count;
  }
  pump_wake.notify_one();
  if (session && had != (count > 0)) {
    lt::settings_pack pack;
    PutTick(pack, count > 0);
    session->apply_settings(std::move(pack));
  }
}

void Engine::Impl::AskedForStats() {
  {
    std::lock_guard lock(pump_mutex);
    stats_asked_until = std::chrono::steady_clock::now() + kStatsAskedFor;
  }
  pump_wake.notify_one();
}

void Engine::Impl::PauseStats() {
  std::lock_guard lock(stats_mutex);
  stats.download_speed = 0;
  stats.upload_speed = 0;
  has_stats = false;
}

void Engine::Impl::TakeStats(const lt::session_stats_alert& alert) {
  static const Metrics metrics;
  auto counters = alert.counters();
  std::int64_t received = Counter(counters, metrics.received);
  std::int64_t sent = Counter(counters, metrics.sent);
  auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(stats_mutex);
  if (has_stats) {
    double seconds = std::chrono::duration<double>(now - stats_time).count();
    stats.download_speed = Rate(received - stats.total_downloaded, seconds);
    stats.upload_speed = Rate(sent - stats.total_uploaded, seconds);
  }
  stats.total_downloaded = received;
  stats.total_uploaded = sent;
  stats.dht_nodes = static_cast<std::int32_t>(Counter(counters, metrics.dht_nodes));
  stats.dht_cached_nodes = static_cast<std::int32_t>(Counter(counters, metrics.dht_cached));
  stats_time = now;
  has_stats = true;
}

}  // namespace bt
