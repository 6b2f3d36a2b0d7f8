#include "service/channel_routes.h"

#include <algorithm>

#include "common/markup_escape.h"
#include "common/text_ops.h"
#include "service/portal_routes.h"
#include "service/service_routes.h"

namespace kxw::service {
namespace {

// The page of a path that has no page of its own.
HttpReply Page(const std::string& title) {
  return PortalPage(title,
                    "<p>本栏目暂无内容，请先阅读<a href=\"/portal/channel1.htm\">报纸</a>"
                    "频道的今日报纸。</p>");
}

// The value of a query field, percent-decoded.
std::string Decoded(const HttpRequest& request, const std::string& name) {
  return PercentDecoded(request.Query(name), true);
}

// The management page of the account `uid`: its details when it is the stand-in's account.
HttpReply AccountPage(const PortalState& state, const std::string& uid) {
  std::lock_guard lock(state.mutex);
  if (uid != state.accountName)
    return PortalPage("帐户管理", "<p>请先用您的帐号登录，再管理帐户。</p>");
  const std::vector<std::string> fields = kxw::SplitText(state.accountReply, "#_#");
  auto field = [&fields](std::size_t i) {
    return kxw::EscapeMarkup(i < fields.size() ? fields[i] : std::string());
  };
  return PortalPage("帐户管理", "<table id=\"account\" cellpadding=\"4\"><tr><td>帐号：</td><td>" +
                                    kxw::EscapeMarkup(state.accountName) +
                                    "</td></tr><tr><td>用户名：</td><td>" + field(2) +
                                    "</td></tr><tr><td>用户编号：</td><td>" + field(0) +
                                    "</td></tr><tr><td>服务代码：</td><td>" + field(1) +
                                    "</td></tr><tr><td>订阅状态：</td><td>有效</td></tr></table>");
}

}  // namespace

std::vector<std::string> PortalState::PollBodies() const {
  std::lock_guard lock(mutex);
  std::vector<std::string> bodies;
  pollBodies.ForEach([&](const std::string& body) { bodies.push_back(body); });
  return bodies;
}

void PortalState::SetPollReply(std::string reply) {
  std::lock_guard lock(mutex);
  pollReply = std::move(reply);
}

std::shared_ptr<PortalState> RegisterChannelRoutes(HttpServer& server) {
  auto state = std::make_shared<PortalState>();
  // A page already registered for the path is kept; ours serves where there is none.
  auto pageOf = [&server](const std::string& path, const std::string& title) {
    HttpServer::Handler page = server.HandlerOf(path);
    if (!page) page = [reply = Page(title)](const HttpRequest&) { return reply; };
    return page;
  };
  auto addPageHostPage = [&server, &pageOf, state](const std::string& path,
                                                   const std::string& title) {
    server.AddHandler(path, [state, page = pageOf(path, title)](const HttpRequest& request) {
      {
        std::lock_guard lock(state->mutex);
        const auto& failing = state->failingHosts;
        if (std::find(failing.begin(), failing.end(), request.Header("host")) != failing.end())
          return HttpReply{500, "<html><body>page host down</body></html>"};
      }
      return page(request);
    });
  };
  for (int n = 0; n <= 9; ++n)
    addPageHostPage(kChannelPagePrefix + std::to_string(n) + ".htm", "频道 " + std::to_string(n));
  for (int n = 0; n <= 4; ++n)
    addPageHostPage(kTabPagePrefix + std::to_string(n) + ".htm", "栏目 " + std::to_string(n + 1));
  server.AddHandler(kAdPagePath, pageOf(kAdPagePath, "广告"));
  server.AddHandler(kPopupPollPath, [state](const HttpRequest& request) {
    std::lock_guard lock(state->mutex);
    if (request.method == "POST") state->pollBodies.Add(request.body, request.body.size());
    return HttpReply{200, state->pollReply, "text/plain; charset=gbk"};
  });
  server.AddHandler(kAccountCheckPath, [state](const HttpRequest& request) {
    std::lock_guard lock(state->mutex);
    const bool known = Decoded(request, "id") == state->accountName &&
                       Decoded(request, "pas") == state->accountPassword;
    return HttpReply{200, known ? state->accountReply : "NotFindUser", "text/plain; charset=gbk"};
  });
  server.AddHandler(kAccountPagePath, [state](const HttpRequest& request) {
    return AccountPage(*state, Decoded(request, "uid"));
  });
  server.AddHandler(std::string(kControlPrefix) + "pollbodies", [state](const HttpRequest&) {
    std::string text;
    for (const std::string& body : state->PollBodies()) text += body + "\n--\n";
    return HttpReply{200, text, "text/plain"};
  });
  server.AddHandler(std::string(kControlPrefix) + "pollreply", [state](const HttpRequest& request) {
    state->SetPollReply(Decoded(request, "text"));
    return HttpReply{200, "ok\n", "text/plain"};
  });
  server.AddHandler(std::string(kControlPrefix) + "pagehost", [state](const HttpRequest& request) {
    const std::string host = Decoded(request, "host"), mode = request.Query("mode");
    if (host.empty() || (mode != "fail" && mode != "good"))
      return HttpReply{400, "bad request\n", "text/plain"};
    std::lock_guard lock(state->mutex);
    std::erase(state->failingHosts, host);
    if (mode == "fail") state->failingHosts.push_back(host);
    return HttpReply{200, "ok\n", "text/plain"};
  });
  return state;
}

}  // namespace kxw::service
