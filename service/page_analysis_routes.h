// What the stand-in answers for the web page download control: the page analysis (the
// "网络蜘蛛") and the sharing of a page's links. Both arrive as POSTs of a record in GBK:
// prefix "*Q#Z#R*" address "#*#" site root "#*#" title "*Q#Z#R*" body "*Q#Z#R*".
//
//   POST /QZRHx/analyse.asp   the body is the page's text; the reply is a page whose text holds
//                             "#**#" link "##" text ";" ... "#**#": the links of the page at the
//                             record's address (fetched when it is on this machine, through
//                             at most 10 redirects that each lead there too) and the
//                             web addresses written in the page's text, each once
//   POST /QZRHx/share.asp     the shared-links record; kept, answered "OK". Only the latest
//                             records are kept (kMaxSharedRecords, kMaxSharedBytes)
//   GET  /__standin/shared    a control request (it needs the stand-in's secret): the records
//                             kept, oldest first, each followed by CR LF (GBK)
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "service/http_server.h"

namespace kxw::service {

inline constexpr char kPageAnalysisPath[] = "/QZRHx/analyse.asp";
inline constexpr char kLinkSharingPath[] = "/QZRHx/share.asp";
inline constexpr char kSharedRecordsPath[] = "/__standin/shared";
// What the stand-in keeps of the shared records; the oldest go first.
inline constexpr std::size_t kMaxSharedRecords = 200;
inline constexpr std::size_t kMaxSharedBytes = 4 * 1024 * 1024;

struct FoundLink {
  std::string url;
  std::string text;
};

// The links of an HTML page (UTF-8) that came from `pageUrl`, made absolute, each once, with
// their texts as a browser shows them (tags removed, blanks folded).
std::vector<FoundLink> FindPageLinks(const std::string& pageUrl, const std::string& html);

// Whether the analysis may fetch the page at `url`: an http address whose host, as a URL
// parser reads it, is this machine (127.0.0.1 or localhost).
bool IsOnThisMachine(const std::string& url);

void RegisterPageAnalysisRoutes(HttpServer& server);

}  // namespace kxw::service
