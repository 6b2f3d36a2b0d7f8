#include "service/login_routes.h"

#include <fstream>

namespace kxw::service {

std::string LoginReplyPage(const std::string& parts) {
  return "<html><head><title>1</title></head><body>KXWLongReturn0$$##KXWLongReturnOK$$##" +
         parts + "</body></html>";
}

void RegisterLoginRoutes(HttpServer& server, const std::filesystem::path& dataFolder) {
  const std::filesystem::path replyFile = dataFolder / kLoginReplyFile;
  server.AddHandler(kLoginPath, [replyFile](const HttpRequest&) {
    std::ifstream in(replyFile, std::ios::binary);
    std::string parts;
    std::getline(in, parts);
    if (!parts.empty() && parts.back() == '\r') parts.pop_back();
    return HttpReply{200, LoginReplyPage(parts), "text/html; charset=GBK"};
  });
}

}  // namespace kxw::service
