#include "service/watcher_routes.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/text_ops.h"
#include "service/portal_routes.h"
#include "service/service_routes.h"

namespace kxw::service {
namespace {

struct Issue {
  std::string key, title;
  bool guide = true;
};

struct WatchList {
  std::mutex mutex;
  std::vector<Issue> issues;
  std::string r1;
};

}  // namespace

std::string TodaysDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

namespace {

// "http://" and the host the client asked (the stand-in may stand for several hosts).
std::string BaseOf(const HttpRequest& request) {
  const auto host = request.headers.find("host");
  return "http://" + (host == request.headers.end() ? std::string("127.0.0.1") : host->second);
}

HttpReply WatchPage(WatchList& list, const HttpRequest& request) {
  const std::string base = BaseOf(request);
  std::string shown, entries;
  {
    std::lock_guard lock(list.mutex);
    for (const Issue& issue : list.issues) {
      shown += "<li>" + issue.title + "</li>";
      entries += issue.key + "#_#" + issue.title + "#_#" + base + "/portal/issue.htm#_#" +
                 (issue.guide ? base + kWatchGuidePrefix + issue.key + ".KXG" : "") + ";";
    }
    entries = "#____#" + entries + "#____#" + list.r1 + "#____#";
  }
  return HttpReply{200,
                   "<html><head><meta charset=\"utf-8\"><title>今日报刊</title></head>"
                   "<body style=\"margin:8px;font:14px sans-serif;background:#f4f8fc\">"
                   "<h3 style=\"color:#1c3c78\">今日报刊</h3><ul>" +
                       shown + "</ul>" + TryOutList() + "<div style=\"display:none\">" + entries +
                       "</div></body></html>",
                   "text/html; charset=utf-8"};
}

HttpReply Guide(WatchList& list, const HttpRequest& request) {
  const std::string path = request.target.substr(0, request.target.find('?'));
  std::string key = path.substr(std::string_view(kWatchGuidePrefix).size());
  if (!key.ends_with(".KXG")) return TextReply("not found\n", 404);
  key.resize(key.size() - 4);
  std::lock_guard lock(list.mutex);
  for (const Issue& issue : list.issues) {
    if (issue.key != key || !issue.guide) continue;
    return HttpReply{200, IssueGuide(BaseOf(request), key, issue.title),
                     "application/octet-stream"};
  }
  return TextReply("not found\n", 404);
}

}  // namespace

std::vector<AnnouncedIssue> TodaysIssues() {
  std::string compact = TodaysDate();
  std::erase(compact, '-');
  return {{"W" + compact + "A01", "南方晨报"}, {"W" + compact + "B01", "北方周刊"}};
}

std::string IssueGuide(const std::string& base, const std::string& key, const std::string& title) {
  return kxw::ToGbk("KXWDownFileType##**" + base + "/issues/" + key + ".KXW##**##**" + title +
                    TodaysDate() + "##**" + key + "##**北京##**报纸##**");
}

void RegisterWatcherRoutes(HttpServer& server) {
  auto list = std::make_shared<WatchList>();
  for (AnnouncedIssue& issue : TodaysIssues())
    list->issues.push_back({std::move(issue.key), std::move(issue.title)});
  server.AddHandler(kWatchPagePath,
                    [list](const HttpRequest& request) { return WatchPage(*list, request); });
  // The server matches paths exactly: each issue's guide gets its handler as the issue comes.
  const auto addGuide = [&server, list](const std::string& key) {
    server.AddHandler(kWatchGuidePrefix + key + ".KXG",
                      [list](const HttpRequest& request) { return Guide(*list, request); });
  };
  for (const Issue& issue : list->issues) addGuide(issue.key);
  const std::string prefix = std::string(kControlPrefix) + "watcher/";
  server.AddHandler(prefix + "add", [addGuide, list](const HttpRequest& request) {
    Issue issue{PercentDecoded(request.Query("key"), true),
                PercentDecoded(request.Query("title"), true), request.Query("guide") != "0"};
    if (issue.key.empty() || issue.key.find_first_of("#;/\\?&<>\r\n ") != std::string::npos)
      return TextReply("bad request\n", 400);
    addGuide(issue.key);
    std::lock_guard lock(list->mutex);
    list->issues.push_back(std::move(issue));
    return TextReply("ok\n");
  });
  server.AddHandler(prefix + "clear", [list](const HttpRequest&) {
    std::lock_guard lock(list->mutex);
    list->issues.clear();
    return TextReply("ok\n");
  });
  server.AddHandler(prefix + "r1", [list](const HttpRequest& request) {
    std::lock_guard lock(list->mutex);
    list->r1 = PercentDecoded(request.Query("value"), true);
    return TextReply("ok\n");
  });
}

}  // namespace kxw::service
