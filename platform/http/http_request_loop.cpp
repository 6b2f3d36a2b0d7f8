/*
 * Drives RequestLoop's transfers on one worker thread over a libcurl multi handle. Callers on any
 * thread queue new transfers and cancellations under the mutex and wake the worker. The worker
 * moves them into its own active map and runs them with curl_multi_perform, handing each finished
 * Response to Deliver. Deliver runs a callback only while its id is still in dones, so Cancel and
 * the destructor stop delivery by erasing from that map.
 */
#include "platform/http/http_request_loop.h"

#include <curl/curl.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/http/curl_transfer.h"

namespace http {

namespace {

// This caps one poll wait, so the stopping flag is checked at least once a minute even without a
// wake-up.
constexpr int kLongestWaitMs = 60 * 1000;

}  // namespace

struct RequestLoop::Impl {
  // Shared with the callers, under `mutex`.
  mutable std::mutex mutex;
  std::map<Id, Done> dones;  // a request's callback, until it runs or is cancelled
  // These transfers are made by Start and wait for the worker to add them to the multi handle.
  std::vector<std::pair<Id, std::unique_ptr<CurlTransfer>>> incoming;
  // These are ids cancelled since the worker last took changes.
  std::vector<Id> cancelled;
  bool stopping = false;
  Id lastId = 0;

  // The worker's own.
  CURLM* multi = nullptr;
  // The map is keyed by the easy handle, since that is what libcurl reports when a transfer ends.
  std::map<CURL*, std::pair<Id, std::unique_ptr<CurlTransfer>>> active;
  std::thread worker;

  void Run();
  void TakeChanges();
  void Deliver(Id id, Response response);
};

RequestLoop::RequestLoop() : impl_(std::make_unique<Impl>()) {
  InitCurlOnce();
  impl_->multi = curl_multi_init();
  if (!impl_->multi) throw std::runtime_error("no libcurl multi handle");
  // The worker keeps a raw Impl pointer; the destructor joins it before impl_ is freed.
  impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
}

RequestLoop::~RequestLoop() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    // With dones empty, Deliver finds no callback for anything still finishing, so no callback
    // runs after this point.
    impl_->dones.clear();
  }
  curl_multi_wakeup(impl_->multi);
  impl_->worker.join();
  // Each handle leaves the multi handle before active.clear() destroys the transfer that frees it,
  // and the multi handle is cleaned up last.
  for (auto& [easy, entry] : impl_->active) curl_multi_remove_handle(impl_->multi, easy);
  impl_->active.clear();
  curl_multi_cleanup(impl_->multi);
}

RequestLoop::Id RequestLoop::Start(Request request, Done done) {
  // The transfer is built outside the lock. Its abort flag is null because cancelling goes through
  // Cancel.
  auto transfer = std::make_unique<CurlTransfer>(std::move(request), nullptr);
  Id id = 0;
  {
    std::lock_guard lock(impl_->mutex);
    // The first id is 1, so 0 is never handed out.
    id = ++impl_->lastId;
    impl_->dones[id] = std::move(done);
    impl_->incoming.emplace_back(id, std::move(transfer));
  }
  curl_multi_wakeup(impl_->multi);
  return id;
}

void RequestLoop::Cancel(Id id) {
  {
    std::lock_guard lock(impl_->mutex);
    // An unknown, finished or already cancelled id erases nothing, so the call returns without
    // waking the worker.
    if (!impl_->dones.erase(id)) return;
    impl_->cancelled.push_back(id);
  }
  curl_multi_wakeup(impl_->multi);
}

int RequestLoop::Running() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->dones.size());
}

void RequestLoop::Impl::TakeChanges() {
  std::vector<std::pair<Id, std::unique_ptr<CurlTransfer>>> added;
  std::vector<Id> dropped;
  {
    std::lock_guard lock(mutex);
    // Swapping keeps the lock short; adding and removing handles happens without it.
    added.swap(incoming);
    dropped.swap(cancelled);
  }
  for (auto& [id, transfer] : added) {
    CURL* easy = transfer->handle();
    if (!easy || curl_multi_add_handle(multi, easy) != CURLM_OK) {
      Deliver(id, CurlTransfer::Failed("no transfer handle"));
      continue;
    }
    active.emplace(easy, std::make_pair(id, std::move(transfer)));
  }
  // Dropped ids are handled after the added ones, so a request cancelled before the worker took it
  // is added and removed in the same pass. An id no longer active is skipped.
  for (const Id id : dropped) {
    for (auto it = active.begin(); it != active.end(); ++it) {
      if (it->second.first != id) continue;
      curl_multi_remove_handle(multi, it->first);
      active.erase(it);
      break;
    }
  }
}

void RequestLoop::Impl::Deliver(Id id, Response response) {
  // Under the lock, so that a Cancel that returned has no callback running or to come.
  std::lock_guard lock(mutex);
  const auto found = dones.find(id);
  if (found == dones.end()) return;
  // The callback is taken out of dones before it runs. The lock stays held while it runs, so a
  // callback that called Start, Cancel or Running would block on the same mutex.
  const Done done = std::move(found->second);
  dones.erase(found);
  if (done) done(std::move(response));
}

void RequestLoop::Impl::Run() {
  for (;;) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
    }
    TakeChanges();
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const auto found = active.find(message->easy_handle);
      // A handle that is no longer in active is skipped.
      if (found == active.end()) continue;
      const CURLcode code = message->data.result;
      auto [id, transfer] = std::move(found->second);
      // The handle leaves the multi handle before the transfer, and with it the handle, is
      // destroyed at the end of the iteration.
      curl_multi_remove_handle(multi, found->first);
      active.erase(found);
      Deliver(id, transfer->Finish(code));
    }
    // New requests, cancels and the stop wake it; libcurl's own timers shorten the wait.
    curl_multi_poll(multi, nullptr, 0, kLongestWaitMs, nullptr);
  }
}

}  // namespace http
