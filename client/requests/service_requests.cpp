/*
 * Runs service HTTP requests on one shared request loop and hands each answer back on the main
 * thread. Every ServiceCall shares a State with its queued answer. Whichever comes first, the
 * answer being run or the call being cancelled or destroyed, sets ended, so at most one answer
 * runs and none runs after Cancel. AnswerLater uses the same queue without a request, so immediate
 * answers also arrive later.
 */
#include "client/requests/service_requests.h"

#include <QMetaObject>
#include <QObject>

#include "platform/http/http_request_loop.h"

namespace harrowen {

// The call and its queued answer both hold this State, so it outlives whichever of them ends
// first.
struct ServiceCall::State {
  http::RequestLoop::Id id = 0;  // 0: no request (AnswerLater)
  bool ended = false;            // answered or cancelled (main thread only)
};

namespace {

// The loop and the object on the main thread that its answers are queued to. The loop is
// destroyed first, so that no answer is queued to a destroyed receiver.
struct Requests {
  QObject receiver;
  http::RequestLoop loop;
  http::Proxy proxy;
};

Requests& TheRequests() {
  // The loop, receiver and proxy are created on first use and shared by every call.
  static Requests requests;
  return requests;
}

// Queues `answer` to the main thread, where it runs unless the call has ended meanwhile.
void Queue(std::shared_ptr<ServiceCall::State> state, std::function<void()> answer) {
  QMetaObject::invokeMethod(
      &TheRequests().receiver,
      [state = std::move(state), answer = std::move(answer)] {
        // An answer queued before Cancel but run after it is dropped here.
        if (state->ended) return;
        state->ended = true;
        answer();
      },
      Qt::QueuedConnection);
}

}  // namespace

ServiceCall& ServiceCall::operator=(ServiceCall&& other) noexcept {
  if (this != &other) {
    // The call being replaced is cancelled first, so its answer cannot run later.
    Cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

// Dropping a ServiceCall cancels it, so the caller must keep it for as long as it wants the
// answer.
ServiceCall::~ServiceCall() { Cancel(); }

void ServiceCall::Cancel() {
  // Cancel can be called repeatedly. A call with no state, or one already answered, has nothing to
  // cancel.
  if (!state_ || state_->ended) return;
  state_->ended = true;
  // AnswerLater calls have id 0 and no loop request, so only the ended flag stops them.
  if (state_->id) TheRequests().loop.Cancel(state_->id);
}

bool ServiceCall::Running() const { return state_ && !state_->ended; }

void SetServiceProxy(http::Proxy proxy) { TheRequests().proxy = std::move(proxy); }

http::Settings ServiceSettings() {
  http::Settings settings;
  settings.proxy = TheRequests().proxy;
  return settings;
}

ServiceCall StartServiceRequest(http::Request request, std::function<void(http::Response)> done) {
  ServiceCall call;
  call.state_ = std::make_shared<ServiceCall::State>();
  call.state_->id = TheRequests().loop.Start(
      std::move(request), [state = call.state_, done = std::move(done)](http::Response response) {
        // On the loop's thread: only queued from here.
        Queue(state, [done, response = std::move(response)]() mutable {
          // A null callback is allowed, and the answer is then discarded.
          if (done) done(std::move(response));
        });
      });
  return call;
}

ServiceCall AnswerLater(std::function<void()> done) {
  ServiceCall call;
  call.state_ = std::make_shared<ServiceCall::State>();
  Queue(call.state_, std::move(done));
  return call;
}

std::string FailureCause(const http::Response& response) {
  // The checks run in order, so a size-limit failure is reported ahead of any transfer error.
  // Otherwise a transferred reply with status 404 gives "HTTP status 404".
  if (response.tooLarge) return "the reply passed its size limit";
  if (!response.transferred) return response.error.empty() ? "no answer" : response.error;
  return "HTTP status " + std::to_string(response.status);
}

ServiceCall PostText(const std::string& url, const std::string& body,
                     std::function<void(HttpTextResult)> done) {
  return StartServiceRequest(http::Request{url, true, body, "text/plain", ServiceSettings()},
                             [done = std::move(done)](http::Response response) {
                               if (!response.Ok()) return done({false, {}, FailureCause(response)});
                               // PostText hands over the raw body, whereas GetText passes the
                               // response through http::BodyText.
                               done({true, std::move(response.body), {}});
                             });
}

ServiceCall GetText(const std::string& url, std::function<void(HttpTextResult)> done) {
  return StartServiceRequest(http::Request{url, false, {}, {}, ServiceSettings()},
                             [done = std::move(done)](const http::Response& response) {
                               if (!response.Ok()) return done({false, {}, FailureCause(response)});
                               done({true, http::BodyText(response), {}});
                             });
}

}  // namespace harrowen
