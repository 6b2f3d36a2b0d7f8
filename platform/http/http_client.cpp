#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "common/ascii_case.h"
#include "common/codepage.h"

namespace http {
namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long CurlProxyType(Proxy::Kind kind) {
  switch (kind) {
    case Proxy::Kind::kSocks4: return CURLPROXY_SOCKS4;
    case Proxy::Kind::kSocks4a: return CURLPROXY_SOCKS4A;
    case Proxy::Kind::kSocks5: return CURLPROXY_SOCKS5;
    case Proxy::Kind::kSocks5Hostname: return CURLPROXY_SOCKS5_HOSTNAME;
    default: return CURLPROXY_HTTP;
  }
}

size_t Collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

int Progress(void* aborted, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(aborted)->load() ? 1 : 0;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

Client::Client() { InitCurlOnce(); }

void Client::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
  connectTimeout_ = connect;
  totalTimeout_ = total;
}

Response Client::Get(const std::string& url) { return Perform(url, nullptr, {}); }

Response Client::Post(const std::string& url, std::string_view body,
                      const std::string& contentType) {
  const std::string copy(body);
  return Perform(url, &copy, contentType);
}

Response Client::Perform(const std::string& url, const std::string* postBody,
                         const std::string& contentType) {
  Response response;
  if (aborted_) {
    response.error = "aborted";
    return response;
  }
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    response.error = "no transfer handle";
    return response;
  }
  CURL* e = easy.get();
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeout_.count()));
  curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent_.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &aborted_);

  std::unique_ptr<curl_slist, ListDeleter> headers;
  auto addHeader = [&headers](const std::string& line) {
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  };
  if (!accept_.empty()) addHeader("Accept: " + accept_);
  if (postBody) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, postBody->data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    if (!contentType.empty()) addHeader("Content-Type: " + contentType);
  }
  if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

  if (proxy_.kind == Proxy::Kind::kNone || proxy_.host.empty()) {
    curl_easy_setopt(e, CURLOPT_PROXY, "");  // never the environment's proxy
  } else {
    curl_easy_setopt(e, CURLOPT_PROXY, proxy_.host.c_str());
    curl_easy_setopt(e, CURLOPT_PROXYTYPE, CurlProxyType(proxy_.kind));
    if (proxy_.port > 0 && proxy_.port < 65536)
      curl_easy_setopt(e, CURLOPT_PROXYPORT, static_cast<long>(proxy_.port));
    if (!proxy_.user.empty()) {
      curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, proxy_.user.c_str());
      curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, proxy_.password.c_str());
      if (proxy_.kind == Proxy::Kind::kHttp)
        curl_easy_setopt(e, CURLOPT_PROXYAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
    }
  }

  const CURLcode code = curl_easy_perform(e);
  if (code != CURLE_OK) {
    response.body.clear();
    response.error = aborted_ ? "aborted" : (*errorText ? errorText : curl_easy_strerror(code));
    return response;
  }
  response.transferred = true;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status);
  char* type = nullptr;
  if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
    response.contentType = type;
  return response;
}

std::string BodyText(const Response& response) {
  const std::string type = kxw::ToAsciiLower(response.contentType);
  if (type.find("utf-8") != std::string::npos || type.find("utf8") != std::string::npos)
    return response.body;
  return kxw::FromGbk(response.body);
}

}  // namespace http
