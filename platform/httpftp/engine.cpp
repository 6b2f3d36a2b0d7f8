/*
 * Runs HTTP, HTTPS and FTP downloads on one worker thread that drives a curl multi handle. Callers
 * add downloads and get back handles, and each command (start, continue, stop, release) goes under
 * the mutex into a queue that wakes the worker. The worker takes the whole queue each round and
 * carries it out without holding the lock. It then drives curl, passes finished transfers to their
 * downloads, restarts downloads whose retry wait is over and measures speeds. Callers read
 * progress from atomics in the shared Download objects, and Startup must run before any handle is
 * given out.
 */
#include "platform/httpftp/engine.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/download_names.h"
#include "platform/httpftp/download.h"
#include "platform/httpftp/httpftp_log.h"

namespace httpftp {

namespace {

// The loop's longest sleep while transfers run (their speeds are measured each second), and
// while none does (commands wake it; libcurl's own timers shorten both).
constexpr int kMeasureWaitMs = 500;
// With no transfer running, the loop sleeps up to a minute unless a command, a retry wait or a
// curl timer ends the sleep sooner.
constexpr int kIdleWaitMs = 60 * 1000;

// curl_global_init must run once per process, even when several engines are created.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Holds the state shared between the caller threads and the worker. The mutex guards every field
// except multi, which the worker uses freely once Startup has set it.
struct Engine::Impl {
  enum class Action { kStartFresh, kContinue, kStop, kRelease, kReleaseDeleting };
  struct Command {
    Action action;
    std::shared_ptr<Download> download;
  };

  std::mutex mutex;
  bool started = false;
  bool quitting = false;
  CURLM* multi = nullptr;
  std::thread worker;
  // Only downloads still held by a handle are kept here; a released one is erased at once,
  // although its queued command still holds it.
  std::map<Handle, std::shared_ptr<Download>> downloads;
  Handle next_handle = kFirstHandle;
  std::deque<Command> commands;
  Proxy proxy;

  // Gives the download a handle; 0 when the engine is not running.
  Handle Add(std::shared_ptr<Download> download, Action first) {
    std::lock_guard lock(mutex);
    if (!started) return 0;
    Handle handle = next_handle++;
    // Handle 0 means failure, so when the counter wraps it skips 0 and starts again at
    // kFirstHandle.
    if (next_handle == 0) next_handle = kFirstHandle;
    download->run_requested = download->state == kRunning;
    if (download->run_requested) Queue(first, download);
    downloads[handle] = std::move(download);
    return handle;
  }

  // Returns a shared pointer, so the download stays alive for the caller even if it is released at
  // the same moment.
  std::shared_ptr<Download> Find(Handle handle) {
    std::lock_guard lock(mutex);
    auto found = downloads.find(handle);
    return found == downloads.end() ? nullptr : found->second;
  }

  // Called with `mutex` held.
  void Queue(Action action, std::shared_ptr<Download> download) {
    commands.push_back({action, std::move(download)});
    curl_multi_wakeup(multi);
  }

  void Post(Handle handle, Action action) {
    std::lock_guard lock(mutex);
    auto found = downloads.find(handle);
    if (!started || found == downloads.end()) return;
    Download& download = *found->second;
    // A Continue is dropped only when the download is finished, or is running with no stop on its
    // way. Stop and release always clear run_requested.
    if (action == Action::kContinue) {
      // Already running, and no stop on its way: nothing to do. A stop that the worker has
      // not taken yet still reads as running, so the request counts, not the state.
      if (download.state == kFinished || (download.run_requested && download.state == kRunning))
        return;
      download.run_requested = true;
    } else {
      download.run_requested = false;
    }
    Queue(action, found->second);
    // The command keeps its own shared pointer, so the Download outlives this erase until the
    // worker has stopped it.
    if (action == Action::kRelease || action == Action::kReleaseDeleting) downloads.erase(found);
  }

  void Run() {
    auto last_measure = std::chrono::steady_clock::now();
    for (;;) {
      std::deque<Command> batch;
      Proxy current_proxy;
      bool quit;
      {
        std::lock_guard lock(mutex);
        // Swapping takes the whole queue at once and keeps the lock short, so Start and Stop never
        // run with the mutex held.
        batch.swap(commands);
        current_proxy = proxy;
        quit = quitting;
      }
      for (auto& command : batch) Carry(command, current_proxy);
      // Quitting is checked only after the batch has run, so commands queued before Shutdown are
      // still carried out.
      if (quit) break;

      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Download* download = nullptr;
        // Start stored the Download in CURLOPT_PRIVATE, so the finished transfer leads straight
        // back to its Download.
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &download);
        if (download) download->Done(multi, current_proxy, message->data.result);
      }

      // Downloads waiting after a try that brought nothing continue when their wait is over.
      auto now = std::chrono::steady_clock::now();
      std::optional<std::chrono::steady_clock::time_point> next_try;
      // A download whose retry wait has just ended counts as running, so this round uses the short
      // sleep.
      for (auto& download : Snapshot())
        if (download->ContinueIfDue(multi, current_proxy, now, next_try)) ++running;

      // Speeds are measured each second while a transfer runs; a stopped download's speed
      // is zero already. Idle, the loop sleeps until a command wakes it.
      double seconds = std::chrono::duration<double>(now - last_measure).count();
      // Idle time is not counted, so the first measurement after a pause covers only time spent
      // transferring.
      if (running == 0) {
        last_measure = now;
      } else if (seconds >= 1.0) {
        for (auto& download : Snapshot()) download->MeasureSpeed(seconds);
        last_measure = now;
      }
      int wait_ms = running > 0 ? kMeasureWaitMs : kIdleWaitMs;
      if (next_try) {
        // Example: a retry due in 2.3 s with nothing running gives a 2300 ms sleep. With a
        // transfer running the clamp keeps it at 500 ms, and an overdue retry gives 0.
        const auto until = std::chrono::ceil<std::chrono::milliseconds>(*next_try - now).count();
        wait_ms = static_cast<int>(std::clamp<long long>(until, 0, wait_ms));
      }
      curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
    }
    // On quitting, every download still held by a handle is stopped, keeping its file; a finished
    // one stays finished.
    for (auto& download : Snapshot()) download->Stop(multi, kStopped);
  }

  void Carry(const Command& command, const Proxy& current_proxy) {
    Download& download = *command.download;
    switch (command.action) {
      case Action::kStartFresh:
        download.Start(multi, current_proxy, true);
        break;
      case Action::kContinue:
        download.Start(multi, current_proxy, false);
        break;
      case Action::kStop:
        download.Stop(multi, kStopped);
        break;
      case Action::kRelease:
        download.Stop(multi, kStopped);
        break;
      case Action::kReleaseDeleting:
        download.Stop(multi, kStopped);
        // The file and the state file are removed only after Stop, so the transfer has already
        // closed the file before it is deleted.
        std::remove(download.path().c_str());
        if (!download.state_file().empty()) std::remove(download.state_file().c_str());
        break;
    }
  }

  std::vector<std::shared_ptr<Download>> Snapshot() {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<Download>> all;
    for (auto& [handle, download] : downloads) all.push_back(download);
    return all;
  }
};

Engine::Engine() : impl_(std::make_unique<Impl>()) { InitCurlOnce(); }

Engine::~Engine() { Shutdown(); }

void Engine::Startup() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->started) return;
  impl_->multi = curl_multi_init();
  // If curl_multi_init fails, started stays false, so every Add then returns handle 0.
  if (!impl_->multi) return;
  impl_->started = true;
  impl_->quitting = false;
  // The thread gets the raw Impl pointer, which is safe because Shutdown joins the thread before
  // impl_ can go away.
  impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
}

void Engine::Shutdown() {
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->started) return;
    impl_->quitting = true;
    curl_multi_wakeup(impl_->multi);
  }
  // The mutex is not held during the join, because the worker needs it to finish its last rounds.
  impl_->worker.join();
  std::lock_guard lock(impl_->mutex);
  // After this, handles from before Shutdown no longer resolve, and the getters return their
  // defaults.
  impl_->downloads.clear();
  impl_->commands.clear();
  curl_multi_cleanup(impl_->multi);
  impl_->multi = nullptr;
  impl_->started = false;
}

// A transfer already running keeps its old proxy; the new one is used from the next Start on.
void Engine::SetProxy(const std::string& address, const std::string& user_name,
                      const std::string& password) {
  std::lock_guard lock(impl_->mutex);
  impl_->proxy = {address, user_name, password};
}

Handle Engine::Downloader_Initialize(const std::string& url, const std::string& folder,
                                     const std::string& file_name, const DownloadOptions& options) {
  SavedDownload saved;
  saved.url = kxw::TidyUrl(url);
  saved.folder = folder;
  saved.file_name = file_name.empty() ? FileNameFromUrl(saved.url) : file_name;
  saved.referer = options.referer;
  // A refused download still gets a handle, but its state is kFailed and its state file is empty,
  // so nothing is saved and nothing is queued.
  bool acceptable = IsDownloadUrl(saved.url) && IsPlainFileName(saved.file_name) && !folder.empty();
  if (!acceptable)
    qCDebug(lcHttpFtp) << "refused a download: not a download address, file name or folder";
  auto download =
      std::make_shared<Download>(std::move(saved), acceptable ? options.state_file : std::string(),
                                 acceptable ? kRunning : kFailed);
  // The constructor counted the bytes already on disk; this is reset because kStartFresh fetches
  // from the first byte.
  download->downloaded = 0;  // starts from the first byte whatever is on disk
  download->max_bytes = options.max_bytes;
  return impl_->Add(std::move(download), Impl::Action::kStartFresh);
}

Handle Engine::Downloader_Load(const std::string& state_file) {
  auto saved = LoadState(state_file);
  bool acceptable = saved && IsDownloadUrl(saved->url) && IsPlainFileName(saved->file_name) &&
                    !saved->folder.empty();
  if (!acceptable) qCDebug(lcHttpFtp) << "refused a state file:" << state_file.c_str();
  // A loaded download starts out as kStopped, or kFinished if its file is complete, and Add queues
  // nothing for it until Downloader_Resume.
  auto download = acceptable ? std::make_shared<Download>(*saved, state_file, kStopped)
                             : std::make_shared<Download>(SavedDownload(), "", kFailed);
  return impl_->Add(std::move(download), Impl::Action::kContinue);
}

void Engine::Downloader_Resume(Handle handle) { impl_->Post(handle, Impl::Action::kContinue); }

void Engine::Downloader_Stop(Handle handle) { impl_->Post(handle, Impl::Action::kStop); }

void Engine::Downloader_Release(Handle handle, bool delete_file) {
  impl_->Post(handle, delete_file ? Impl::Action::kReleaseDeleting : Impl::Action::kRelease);
}

int Engine::Downloader_GetState(Handle handle) {
  auto download = impl_->Find(handle);
  // An unknown or released handle reads as kFailed.
  return download ? download->state.load() : kFailed;
}

std::int64_t Engine::Downloader_GetFileSize(Handle handle) {
  auto download = impl_->Find(handle);
  return download ? download->file_size.load() : kUnknownSize;
}

std::int64_t Engine::Downloader_GetDownloadedSize(Handle handle) {
  auto download = impl_->Find(handle);
  return download ? download->downloaded.load() : 0;
}

double Engine::Downloader_GetPercentDone(Handle handle) {
  auto download = impl_->Find(handle);
  if (!download) return 0;
  if (download->state == kFinished) return 100;
  std::int64_t size = download->file_size, done = download->downloaded;
  // Example: file_size 200 with 50 downloaded gives 25. When the size is unknown or 0, the result
  // is 0 unless the download is finished.
  return size > 0 ? static_cast<double>(done) * 100.0 / static_cast<double>(size) : 0;
}

std::int32_t Engine::Downloader_GetSpeed(Handle handle) {
  auto download = impl_->Find(handle);
  return download ? download->speed.load() : 0;
}

std::string Engine::Downloader_GetFilePath(Handle handle) {
  auto download = impl_->Find(handle);
  return download ? download->path() : std::string();
}

}  // namespace httpftp
