/*
 * Adds a control route that goes through the server's record of requests and lists each one that
 * carried a Range header.
 */
#include "service/download_routes.h"

#include <string>

#include "service/service_routes.h"

namespace kxw::service {

void RegisterDownloadRoutes(HttpServer& server) {
  server.AddHandler(std::string(kControlPrefix) + "ranges", [&server](const HttpRequest&) {
    std::string lines;
    for (const HttpRequest& seen : server.Requests()) {
      const std::string range = seen.Header("Range");
      // The prefix test leaves out control requests, this one included.
      if (!range.empty() && seen.target.rfind(kControlPrefix, 0) != 0)
        lines += seen.target + "\t" + range + "\n";
    }
    return HttpReply{200, lines, "text/plain; charset=utf-8"};
  });
}

}  // namespace kxw::service
