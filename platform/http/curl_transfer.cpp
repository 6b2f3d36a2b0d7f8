/*
 * Builds and runs one libcurl easy transfer for a Request. The constructor sets every option from
 * the request's settings. The POST body, header list and error buffer are members, because the
 * handle points into them until the destructor frees it. While the caller drives the handle,
 * Collect gathers body bytes into response_ and Progress watches the abort flag; Finish then turns
 * the result code into a Response. Failed makes a response for a request that never got a handle.
 */
#include "platform/http/curl_transfer.h"

#include <mutex>

namespace http {
namespace {

// kHttp falls to the default. kNone never arrives here, because the constructor sets no proxy for
// it.
long CurlProxyType(Proxy::Kind kind) {
  switch (kind) {
    case Proxy::Kind::kSocks4:
      return CURLPROXY_SOCKS4;
    case Proxy::Kind::kSocks4a:
      return CURLPROXY_SOCKS4A;
    case Proxy::Kind::kSocks5:
      return CURLPROXY_SOCKS5;
    case Proxy::Kind::kSocks5Hostname:
      return CURLPROXY_SOCKS5_HOSTNAME;
    default:
      return CURLPROXY_HTTP;
  }
}

// libcurl calls this while the transfer runs, and a non-zero return ends it as aborted, so setting
// the flag also stops a stalled transfer. A null flag never aborts.
int Progress(void* aborted, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* flag = static_cast<const std::atomic<bool>*>(aborted);
  return flag && flag->load() ? 1 : 0;
}

}  // namespace

// call_once keeps Client, RequestLoop and transfers on several threads from initialising libcurl
// twice.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlTransfer::CurlTransfer(Request request, const std::atomic<bool>* aborted)
    : request_(std::move(request)), aborted_(aborted) {
  InitCurlOnce();
  easy_ = curl_easy_init();
  // With no handle the remaining setup is skipped; handle() then returns null and callers report
  // "no transfer handle".
  if (!easy_) return;
  CURL* e = easy_;
  const Settings& s = request_.settings;
  curl_easy_setopt(e, CURLOPT_URL, request_.url.c_str());
  // The limit holds for the first request and for every redirect, so a redirect to file: or any
  // other scheme fails.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, s.followRedirects ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  // NOSIGNAL stops libcurl's time-outs from relying on signals, which several threads with
  // transfers need.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Both time-outs are passed in milliseconds: the defaults give 10000 and 30000.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeout.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(s.totalTimeout.count()));
  curl_easy_setopt(e, CURLOPT_USERAGENT, s.userAgent.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText_);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  // A reply that announces a longer body is refused before any of it arrives.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.maxBody));
  // 0 turns progress reporting on, without which the xferinfo callback below is never called.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, aborted_);

  auto addHeader = [this](const std::string& line) {
    headers_ = curl_slist_append(headers_, line.c_str());
  };
  if (!s.accept.empty()) addHeader("Accept: " + s.accept);
  if (request_.post) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS; it points into request_.body, which lives as long as this
    // object. The explicit size also covers bodies that contain zero bytes.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request_.body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    if (!request_.contentType.empty()) addHeader("Content-Type: " + request_.contentType);
  }
  if (headers_) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);

  const Proxy& proxy = s.proxy;
  // A proxy with an empty host counts as no proxy.
  if (proxy.kind == Proxy::Kind::kNone || proxy.host.empty()) {
    curl_easy_setopt(e, CURLOPT_PROXY, "");  // never the environment's proxy
  } else {
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.host.c_str());
    curl_easy_setopt(e, CURLOPT_PROXYTYPE, CurlProxyType(proxy.kind));
    // Ports outside 1 to 65535, including the default 0, leave libcurl's usual port for the proxy
    // kind.
    if (proxy.port > 0 && proxy.port < 65536)
      curl_easy_setopt(e, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
    if (!proxy.user.empty()) {
      curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
      curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
      // Only an HTTP proxy negotiates Basic or Digest; SOCKS kinds send the user and password in
      // their own handshake.
      if (proxy.kind == Proxy::Kind::kHttp)
        curl_easy_setopt(e, CURLOPT_PROXYAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
    }
  }
}

CurlTransfer::~CurlTransfer() {
  if (easy_) curl_easy_cleanup(easy_);
  // curl_slist_free_all does nothing on a null list, which is the case when no header was added.
  curl_slist_free_all(headers_);
}

// Each call brings size * count bytes. With maxBody 4194304 and 4194000 bytes already kept, a
// 400-byte chunk makes 4194400, over the limit, so none of it is kept and tooLarge is set.
size_t CurlTransfer::Collect(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  const size_t bytes = size * count;
  std::string& body = transfer->response_.body;
  if (body.size() + bytes > transfer->request_.settings.maxBody) {
    transfer->response_.tooLarge = true;
    return 0;  // ends the transfer as failed
  }
  body.append(data, bytes);
  return bytes;
}

Response CurlTransfer::Failed(std::string error) {
  Response response;
  response.error = std::move(error);
  return response;
}

Response CurlTransfer::Finish(CURLcode code) {
  // response_ is moved out and reset, so this object keeps no copy of the body.
  Response response = std::move(response_);
  response_ = {};
  // FILESIZE_EXCEEDED comes from a length announced in advance, while Collect's tooLarge covers a
  // body that grew past the limit. Both end as "reply too large".
  if (code == CURLE_FILESIZE_EXCEEDED) response.tooLarge = true;
  if (code != CURLE_OK) {
    // A failed transfer never returns a partial body, and its memory is released.
    response.body.clear();
    response.body.shrink_to_fit();
    if (response.tooLarge)
      response.error = "reply too large";
    else if (aborted_ && aborted_->load())
      response.error = "aborted";
    else
      response.error = *errorText_ ? errorText_ : curl_easy_strerror(code);
    return response;
  }
  // transferred is set for any whole answer, 404 or 500 included; Ok() adds the 2xx check.
  response.transferred = true;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response.status);
  char* type = nullptr;
  if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
    response.contentType = type;
  char* redirect = nullptr;
  // The redirect target is read only when redirects are not followed; libcurl gives it as an
  // absolute URL.
  if (!request_.settings.followRedirects &&
      curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
    response.redirectUrl = redirect;
  return response;
}

}  // namespace http
