// The synchronous HTTP client of the program (GET and POST), over libcurl: connect and total
// time-outs, redirects followed, http and https only, and the user's proxy (HTTP, SOCKS 4,
// 4A, 5 and 5 with the host resolved by the proxy, each with or without a user).
//
// A request blocks its caller until the answer has arrived, failed or timed out. One Client
// serves one thread at a time; Abort() alone may be called from any thread. Bodies are bytes
// as they travel (the service speaks GBK): BodyText() gives them as UTF-8.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

namespace http {

struct Proxy {
  enum class Kind { kNone, kHttp, kSocks4, kSocks4a, kSocks5, kSocks5Hostname };
  Kind kind = Kind::kNone;
  std::string host;
  int port = 0;  // 0: the proxy kind's usual port
  std::string user;      // empty: no authentication
  std::string password;  // never logged
};

struct Response {
  bool transferred = false;  // an HTTP answer arrived whole (whatever its status)
  long status = 0;
  std::string body;          // as received
  std::string contentType;
  std::string error;         // why nothing arrived; empty when transferred
  bool Ok() const { return transferred && status >= 200 && status < 300; }
};

inline constexpr std::chrono::milliseconds kConnectTimeout{10000};
inline constexpr std::chrono::milliseconds kTotalTimeout{30000};

class Client {
 public:
  Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void SetProxy(Proxy proxy) { proxy_ = std::move(proxy); }
  const Proxy& proxy() const { return proxy_; }
  void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
  void SetUserAgent(std::string agent) { userAgent_ = std::move(agent); }
  void SetAccept(std::string accept) { accept_ = std::move(accept); }

  Response Get(const std::string& url);
  // `body` goes as it is, with `contentType` (for a form: "application/x-www-form-urlencoded").
  Response Post(const std::string& url, std::string_view body, const std::string& contentType);

  // Ends the request in progress, and every later one, as failed ("aborted"). Any thread.
  void Abort() { aborted_ = true; }

 private:
  Response Perform(const std::string& url, const std::string* postBody,
                   const std::string& contentType);

  Proxy proxy_;
  std::chrono::milliseconds connectTimeout_ = kConnectTimeout;
  std::chrono::milliseconds totalTimeout_ = kTotalTimeout;
  std::string userAgent_ = "Mozilla/3.0 (compatible; Indy Library)";
  std::string accept_ = "text/html, */*";
  std::atomic<bool> aborted_{false};
};

// The body as UTF-8: as it is when the content type names UTF-8, else read as GBK.
std::string BodyText(const Response& response);

}  // namespace http
