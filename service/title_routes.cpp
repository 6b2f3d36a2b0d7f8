#include "service/title_routes.h"

#include <string>

namespace kxw::service {

void RegisterTitleRoutes(HttpServer& server) {
  server.AddBody(kProtocolPagePath,
                 std::string("<html><head><meta charset=\"utf-8\"><title>频道</title></head>"
                             "<body>频道<iframe srcdoc=\"<title>kxwhttp://frame</title>\">"
                             "</iframe><script>window.onload = function () { document.title = "
                             "'") +
                     kProtocolTitle + "'; };</script></body></html>",
                 "text/html; charset=utf-8");
}

}  // namespace kxw::service
