// The requests of the client to the service (the login, the pop-up poll, the account check,
// the links list, the new-issue watcher's guide files, the first run's location). None blocks
// the main thread: each runs on the program's one request loop (http_request_loop.h) beside
// the event loop, and its answer comes back to the main thread as a queued call, so the
// windows keep painting and answering input while the service is slow. Every reply has a
// body limit (text replies: http::kTextReplyLimit); a longer one is cut there and fails.
//
// Main thread only. A request lives as long as its ServiceCall: the owner keeps the call as
// a member, so that the request ends with it and its callback never runs on a dead owner.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/http/http_client.h"

namespace harrowen {

// A request in flight. Destroying it, assigning another call over it or Cancel() ends the
// request: its callback does not run after that.
class ServiceCall {
 public:
  ServiceCall() = default;
  ServiceCall(ServiceCall&& other) noexcept = default;
  ServiceCall& operator=(ServiceCall&& other) noexcept;
  ~ServiceCall();

  void Cancel();
  // Started, and neither answered nor cancelled yet.
  bool Running() const;

  struct State;

 private:
  friend ServiceCall StartServiceRequest(http::Request, std::function<void(http::Response)>);
  friend ServiceCall AnswerLater(std::function<void()>);
  std::shared_ptr<State> state_;
};

// The settings of the service requests: the user's proxy (given by the settings load), the
// client's time-outs and the text reply limit.
void SetServiceProxy(http::Proxy proxy);
http::Settings ServiceSettings();

// Starts `request` as given; `done` runs on the main thread with its response.
[[nodiscard]] ServiceCall StartServiceRequest(http::Request request,
                                              std::function<void(http::Response)> done);
// Runs `done` on the main thread from the event loop, as an answer that needs no request.
[[nodiscard]] ServiceCall AnswerLater(std::function<void()> done);

// Why a response is no success, for the traces: the HTTP status, the cut of a reply over its
// limit, or the transfer's error text.
std::string FailureCause(const http::Response& response);

struct HttpTextResult {
  bool ok = false;    // the service answered with success
  std::string body;   // the answer's body, empty on failure
  std::string cause;  // why it failed (FailureCause), empty on success
};

// POSTs `body` as plain text to `url`; the result's body as received (bytes).
[[nodiscard]] ServiceCall PostText(const std::string& url, const std::string& body,
                                   std::function<void(HttpTextResult)> done);
// GETs `url`; the result's body as UTF-8 (read as GBK unless the answer names UTF-8).
[[nodiscard]] ServiceCall GetText(const std::string& url, std::function<void(HttpTextResult)> done);

}  // namespace harrowen
