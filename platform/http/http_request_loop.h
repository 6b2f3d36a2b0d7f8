// Requests that never block their caller: every request started on one RequestLoop runs on
// the loop's one worker thread (a libcurl multi handle), side by side with the others, and its
// response goes to the request's callback on that worker thread. Each request carries its own
// settings (proxy, time-outs, body limit: see http_client.h).
//
// Start and Cancel may be called from any thread. A callback must not call back into its loop;
// it is meant to hand the response over (to a queue, another thread's event loop).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/http/http_client.h"

namespace http {

class RequestLoop {
 public:
  using Id = std::uint64_t;
  using Done = std::function<void(Response)>;

  RequestLoop();
  // Ends every request unanswered (no callback runs) and joins the worker.
  ~RequestLoop();
  RequestLoop(const RequestLoop&) = delete;
  RequestLoop& operator=(const RequestLoop&) = delete;

  // Starts `request`; `done` gets its response once it has arrived, failed or timed out.
  Id Start(Request request, Done done);
  // Ends the request: once Cancel has returned, its callback is not running and never runs.
  // Unknown or finished ids are ignored.
  void Cancel(Id id);
  // The requests started and not yet ended (answered or cancelled).
  int Running() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace http
