#include "client/settings/proxy_settings.h"

#include <charconv>

namespace harrowen {

int ProxyPortNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
    return 0;
  return port;
}

http::Proxy HttpClientProxy(int type, const std::string& host, std::string_view port,
                            const std::string& user, const std::string& password) {
  using Kind = http::Proxy::Kind;
  http::Proxy proxy;
  switch (type) {
    case 1:
      proxy.kind = Kind::kSocks4;
      break;
    case 2:
      proxy.kind = Kind::kSocks5;
      break;
    case 3:
      proxy.kind = Kind::kSocks5Hostname;
      break;
    case 4:
    case 5:
      proxy.kind = Kind::kHttp;
      break;
    default:
      return proxy;
  }
  if (host.empty()) return {};
  proxy.host = host;
  proxy.port = ProxyPortNumber(port);
  if (!user.empty()) {
    proxy.user = user;
    proxy.password = password;
  }
  return proxy;
}

}  // namespace harrowen
