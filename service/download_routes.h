// The stand-in's control requests for tests of resumed downloads.
#pragma once

#include "service/http_server.h"

namespace kxw::service {

// "/__standin/ranges": one line "target<TAB>range" for every request so far (control
// requests aside) that asked for a byte range, so that a test sees how a download resumed.
void RegisterDownloadRoutes(HttpServer& server);

}  // namespace kxw::service
