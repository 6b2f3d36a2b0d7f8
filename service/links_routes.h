// What the stand-in answers for the user's links list: the list of each user (by the query
// block's usid) and its save. The list travels in GBK as one line of entries
// "name 链接:address;", as the client keeps it in its links file.
//
//   GET  /portal/links.htm?...usid=U...        the user's list; a user who saved none gets a
//                                              small list of the stand-in's own pages
//   POST /portal/savelinks.asp?...usid=U...    the body becomes the user's list; "OK"
//
// The latest 1,000 saves within 4 MiB are kept: an older user's list falls back to the small
// list.
#pragma once

#include "service/http_server.h"

namespace kxw::service {

inline constexpr char kLinksListPath[] = "/portal/links.htm";
inline constexpr char kLinksSavePath[] = "/portal/savelinks.asp";

void RegisterLinksRoutes(HttpServer& server);

}  // namespace kxw::service
