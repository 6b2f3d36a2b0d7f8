// The HTTP client of the program (GET and POST), over libcurl: connect and total time-outs,
// redirects followed (or handed back, for a caller that checks each), http and https only, the
// user's proxy (HTTP, SOCKS 4, 4A, 5 and 5 with the host resolved by the proxy, each with or
// without a user), and a limit on the size of a reply's body: a longer reply is cut there and the
// request fails ("reply too large").
//
// Client: a request blocks its caller until the answer has arrived, failed or timed out. One
// Client serves one thread at a time; Abort() alone may be called from any thread.
// RequestLoop (http_request_loop.h) runs requests without blocking their caller.
//
// Bodies are bytes as they travel (the service speaks GBK): BodyText() gives them as UTF-8.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace http {

struct Proxy {
  enum class Kind { kNone, kHttp, kSocks4, kSocks4a, kSocks5, kSocks5Hostname };
  Kind kind = Kind::kNone;
  std::string host;
  int port = 0;          // 0: the proxy kind's usual port
  std::string user;      // empty: no authentication
  std::string password;  // never logged
};

struct Response {
  bool transferred = false;  // an HTTP answer arrived whole (whatever its status)
  long status = 0;
  std::string body;  // as received
  std::string contentType;
  std::string error;      // why nothing arrived; empty when transferred
  bool tooLarge = false;  // the body passed the request's limit: cut, and failed
  // Where a redirect leads (absolute) when the request does not follow redirects; else empty.
  std::string redirectUrl;
  bool Ok() const { return transferred && status >= 200 && status < 300; }
};

inline constexpr std::chrono::milliseconds kConnectTimeout{10000};
inline constexpr std::chrono::milliseconds kTotalTimeout{30000};
// The body limit of a text reply (login, poll, account, links, guide files, location).
inline constexpr std::size_t kTextReplyLimit = std::size_t{4} << 20;

// How a request goes out.
struct Settings {
  Proxy proxy;
  std::chrono::milliseconds connectTimeout = kConnectTimeout;
  std::chrono::milliseconds totalTimeout = kTotalTimeout;
  std::string userAgent = "Mozilla/3.0 (compatible; Indy Library)";
  std::string accept = "text/html, */*";
  std::size_t maxBody = kTextReplyLimit;  // bytes
  // Up to 10 redirects are followed; without, a redirect is the response (redirectUrl), so
  // that the caller can check where it leads before asking there.
  bool followRedirects = true;
};

// One request: a GET, or a POST of `body` as it is with `contentType` (for a form:
// "application/x-www-form-urlencoded").
struct Request {
  std::string url;
  bool post = false;
  std::string body;
  std::string contentType;
  Settings settings;
};

class Client {
 public:
  Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void SetProxy(Proxy proxy) { settings_.proxy = std::move(proxy); }
  const Proxy& proxy() const { return settings_.proxy; }
  void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
  void SetUserAgent(std::string agent) { settings_.userAgent = std::move(agent); }
  void SetAccept(std::string accept) { settings_.accept = std::move(accept); }
  void SetMaxBody(std::size_t bytes) { settings_.maxBody = bytes; }
  void SetFollowRedirects(bool follow) { settings_.followRedirects = follow; }

  Response Get(const std::string& url);
  Response Post(const std::string& url, std::string_view body, const std::string& contentType);

  // Ends the request in progress, and every later one, as failed ("aborted"). Any thread.
  void Abort() { aborted_ = true; }

 private:
  Response Perform(Request request);

  Settings settings_;
  std::atomic<bool> aborted_{false};
};

// The body as UTF-8: as it is when the content type names UTF-8, else read as GBK.
std::string BodyText(const Response& response);

}  // namespace http
