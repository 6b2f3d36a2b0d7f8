// What the stand-in of the service answers. Every group of requests of the service has its
// routes here, registered on the one server; tests switch each path's behaviour (good, error
// page, slow, refused, huge) through the server or, for a stand-in running as its own process,
// through its control requests.
#pragma once

#include <filesystem>
#include <string>

#include "service/http_server.h"

namespace kxw::service {

// The control requests of a stand-in process, under "/__standin/":
//   ping                                  answers "ok"
//   behaviour?path=/a/b&mode=good|error|slow|refused|huge
//                                         switches one path ("path=" empty: every path)
//   slow?ms=N                             the delay of slow paths
//   throttle?bps=N                        at most N body bytes a second on each connection
//                                         (0: no limit), so downloads of packs go slowly
//   requests                              the targets received so far, one per line
//   ranges                                the targets that asked for a byte range, each
//                                         with its Range header (download_routes.h)
// Each carries the stand-in's control secret in the header kControlSecretHeader
// (http_server.h); without it a control request gets 403.

// Registers the control requests, which answer only requests that carry `controlSecret`
// (none when it is empty), and serves the data folder's files (the service's static pages,
// guide files (".KXG"), torrents, packs (".KXW") and archives lie there), answering Range
// requests with 206 so that downloads resume.
void RegisterServiceRoutes(HttpServer& server, const std::filesystem::path& dataFolder,
                           const std::string& controlSecret = {});

}  // namespace kxw::service
