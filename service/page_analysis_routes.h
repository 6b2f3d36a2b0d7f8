// What the stand-in answers for the web page download control: the page analysis (the
// "网络蜘蛛") and the sharing of a page's links. Both arrive as POSTs of a record in GBK:
// prefix "*Q#Z#R*" address "#*#" site root "#*#" title "*Q#Z#R*" body "*Q#Z#R*".
//
//   POST /QZRHx/analyse.asp   the body is the page's text; the reply is a page whose text holds
//                             "#**#" link "##" text ";" ... "#**#": the links of the page at the
//                             record's address (fetched when it is on this machine) and the
//                             web addresses written in the page's text, each once
//   POST /QZRHx/share.asp     the shared-links record; kept, answered "OK"
//   GET  /QZRHx/share.asp     the records shared so far, each followed by CR LF (GBK)
#pragma once

#include <string>
#include <vector>

#include "service/http_server.h"

namespace kxw::service {

inline constexpr char kPageAnalysisPath[] = "/QZRHx/analyse.asp";
inline constexpr char kLinkSharingPath[] = "/QZRHx/share.asp";

struct FoundLink {
  std::string url;
  std::string text;
};

// The links of an HTML page (UTF-8) that came from `pageUrl`, made absolute, each once, with
// their texts as a browser shows them (tags removed, blanks folded).
std::vector<FoundLink> FindPageLinks(const std::string& pageUrl, const std::string& html);

void RegisterPageAnalysisRoutes(HttpServer& server);

}  // namespace kxw::service
