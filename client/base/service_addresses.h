// The service's addresses that the client has built in. The install tree's service settings
// file (System/Service.ini, section "MAIN") can replace each of them, so that the install
// step points a tree at another service, such as the local stand-in; tests do the same.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace harrowen {

// The hosts that stand in the shipped tables and files until the server-line selection of
// the first run replaces them: the login host in InitStart.MainUrl, the page host in the portal
// tables and the configuration files.
inline constexpr char kPlaceholderLoginHost[] = "QZVLOGINHOST";
inline constexpr char kPlaceholderPageHost[] = "QZVPAGEHOST";

inline constexpr char kServiceSettingsFile[] = "/System/Service.ini";
inline constexpr char kServiceSection[] = "MAIN";

// The value of `key` in the tree's service settings, else `builtIn`.
std::string ServiceAddress(const std::string& installDir, std::string_view key,
                           std::string_view builtIn);

// The six BitTorrent server bases (scheme and host, no trailing "/"), keys "BtBase1" to
// "BtBase6".
inline constexpr int kBuiltInBtBaseCount = 6;
std::vector<std::string> BuiltInBtBases(const std::string& installDir);

// The service's home page (key "HomeUrl"), which the tray menu's Tessaly首页 opens.
std::string HomePageAddress(const std::string& installDir);

// The four fallback page hosts (scheme and host), keys "PageHost2" to "PageHost5": the
// login's page host list and the channel pages' fail-over take them from here.
std::array<std::string, 4> FallbackPageHosts(const std::string& installDir);

}  // namespace harrowen
