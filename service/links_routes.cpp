/*
 * Keeps each user's links list in memory and serves it back. Both handlers share one LinksLists
 * under its mutex. The list route returns the list saved for the usid, or else a GBK default that
 * names the asking host's tab pages. The save route stores the POST body as the user's list.
 */
#include "service/links_routes.h"

#include <memory>
#include <mutex>
#include <string>

#include "common/codepage.h"
#include "service/bounded_log.h"

namespace kxw::service {
namespace {

// The lists saved, one a user (GBK): the latest saves within the bounds.
inline constexpr std::size_t kMaxSavedLists = 1000;
inline constexpr std::size_t kMaxSavedListBytes = std::size_t{4} << 20;

struct LinksLists {
  std::mutex mutex;
  BoundedLog<std::pair<std::string, std::string>> byUser{kMaxSavedLists, kMaxSavedListBytes};

  // Scans the whole log and keeps the last match, though Save leaves at most one entry a user. The
  // pointer points into the log, so callers read it under the mutex.
  const std::string* Of(const std::string& user) const {
    const std::string* list = nullptr;
    byUser.ForEach([&](const auto& saved) {
      if (saved.first == user) list = &saved.second;
    });
    return list;
  }
  void Save(const std::string& user, std::string list) {
    // Removing the earlier list first keeps lookups to one entry, so the byte bound counts only
    // current lists.
    byUser.RemoveIf([&](const auto& saved) { return saved.first == user; });
    const std::size_t bytes = user.size() + list.size();
    byUser.Add({user, std::move(list)}, bytes);
  }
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
    const std::string* saved = lists->Of(request.Query("usid"));
    return Gbk(saved ? *saved : FirstList(request));
  });
  server.AddHandler(kLinksSavePath, [lists](const HttpRequest& request) {
    // Other methods get 405 and change nothing.
    if (request.method != "POST") return HttpReply{405, "POST only\n", "text/plain"};
    std::lock_guard lock(lists->mutex);
    lists->Save(request.Query("usid"), request.body);
    return Gbk("OK");
  });
}

}  // namespace kxw::service
