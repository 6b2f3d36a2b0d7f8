#include "service/links_routes.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/codepage.h"

namespace kxw::service {
namespace {

struct LinksLists {
  std::mutex mutex;
  std::map<std::string, std::string> byUser;  // GBK
};

// The stand-in's own pages, at the host the client asked.
std::string FirstList(const HttpRequest& request) {
  const std::string host = "http://" + request.Header("host");
  return kxw::ToGbk("今日报纸 链接:" + host + "/portal/tab3.htm;全国报纸 链接:" + host +
                    "/portal/tab4.htm;\r\n");
}

HttpReply Gbk(std::string body) {
  return HttpReply{200, std::move(body), "text/plain; charset=gb2312"};
}

}  // namespace

void RegisterLinksRoutes(HttpServer& server) {
  auto lists = std::make_shared<LinksLists>();
  server.AddHandler(kLinksListPath, [lists](const HttpRequest& request) {
    std::lock_guard lock(lists->mutex);
    const auto found = lists->byUser.find(request.Query("usid"));
    return Gbk(found == lists->byUser.end() ? FirstList(request) : found->second);
  });
  server.AddHandler(kLinksSavePath, [lists](const HttpRequest& request) {
    if (request.method != "POST") return HttpReply{405, "POST only\n", "text/plain"};
    std::lock_guard lock(lists->mutex);
    lists->byUser[request.Query("usid")] = request.body;
    return Gbk("OK");
  });
}

}  // namespace kxw::service
