// The proxy of the settings as each client of the network sees it. The settings' types:
//   0 "不使用代理"                          no proxy
//   1 "SOCKS4 代理，需要用户"                SOCKS 4 (the user as its user id)
//   2 "SOCKS5 代理，无需用户和密码"          SOCKS 5 (with a user when one is given)
//   3 "SOCKS4A/SOCKS5A 代理，需要用户和密码" SOCKS 5 with user and password, host names
//                                            resolved by the proxy
//   4 "Http 代理，匿名访问"                  HTTP proxy
//   5 "HttpA 代理，需要密码验证"             HTTP proxy with user and password
// The download control takes the type number itself (SetPtopProxy).
#pragma once

#include <string>
#include <string_view>

#include "platform/http/http_client.h"

namespace harrowen {

inline constexpr int kProxyTypeCount = 6;
inline constexpr const char* kProxyTypeTexts[kProxyTypeCount] = {
    "不使用代理",
    "SOCKS4 代理，需要用户",
    "SOCKS5 代理，无需用户和密码",
    "SOCKS4A/SOCKS5A 代理，需要用户和密码",
    "Http 代理，匿名访问",
    "HttpA 代理，需要密码验证",
};

// The port text as a number: 0 when it is not a whole number from 1 to 65535.
int ProxyPortNumber(std::string_view text);

// The proxy of the program's HTTP clients; no proxy for type 0, an unknown type or no host.
http::Proxy HttpClientProxy(int type, const std::string& host, std::string_view port,
                            const std::string& user, const std::string& password);

}  // namespace harrowen
