#include "service/service_routes.h"

#include <charconv>
#include <string>

#include "service/account_routes.h"
#include "service/channel_routes.h"
#include "service/download_routes.h"
#include "service/fetch_routes.h"
#include "service/links_routes.h"
#include "service/login_routes.h"
#include "service/page_analysis_routes.h"
#include "service/portal_routes.h"
#include "service/road_routes.h"
#include "service/title_routes.h"
#include "service/watcher_routes.h"

namespace kxw::service {
namespace {

// An unknown or empty mode returns false and leaves `behaviour` untouched.
bool ParseBehaviour(const std::string& mode, Behaviour& behaviour) {
  if (mode == "good")
    behaviour = Behaviour::kGood;
  else if (mode == "error")
    behaviour = Behaviour::kErrorPage;
  else if (mode == "slow")
    behaviour = Behaviour::kSlow;
  else if (mode == "refused")
    behaviour = Behaviour::kRefused;
  else if (mode == "huge")
    behaviour = Behaviour::kHuge;
  else
    return false;
  return true;
}

void RegisterControl(HttpServer& server) {
  const std::string prefix = kControlPrefix;
  server.AddHandler(prefix + "ping", [](const HttpRequest&) { return TextReply("ok\n"); });
  // The handlers hold `server` by reference, so they must not be called after it is destroyed.
  server.AddHandler(prefix + "behaviour", [&server](const HttpRequest& request) {
    Behaviour behaviour;
    const std::string path = request.Query("path");
    // The path must be empty (meaning every path) or start with '/'. It may not name a control
    // request, so, for example, path=/__standin/ping gets 400 and the controls cannot be switched
    // off.
    if (!ParseBehaviour(request.Query("mode"), behaviour) ||
        (!path.empty() && path.front() != '/') || path.rfind(kControlPrefix, 0) == 0)
      return TextReply("bad request\n", 400);
    server.SetBehaviour(path, behaviour);
    return TextReply("ok\n");
  });
  server.AddHandler(prefix + "slow", [&server](const HttpRequest& request) {
    const std::string text = request.Query("ms");
    int ms = -1;
    // The whole text must parse: "250" gives 250 ms, while "250x", "" or "-5" give 400. The cap of
    // 600000 ms is ten minutes.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (error != std::errc() || end != text.data() + text.size() || ms < 0 || ms > 600000)
      return TextReply("bad request\n", 400);
    server.SetSlowDelay(std::chrono::milliseconds(ms));
    return TextReply("ok\n");
  });
  server.AddHandler(prefix + "throttle", [&server](const HttpRequest& request) {
    const std::string text = request.Query("bps");
    std::size_t bps = 0;
    // bps is unsigned, so "-1" fails to parse; 0 is accepted and means no limit.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bps);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
      return TextReply("bad request\n", 400);
    server.SetThrottle(bps);
    return TextReply("ok\n");
  });
  server.AddHandler(prefix + "requests", [&server](const HttpRequest&) {
    std::string lines;
    for (const HttpRequest& seen : server.Requests())
      if (seen.target.rfind(kControlPrefix, 0) != 0) lines += seen.target + "\n";
    return TextReply(lines);
  });
}

}  // namespace

void RegisterServiceRoutes(HttpServer& server, const std::filesystem::path& dataFolder,
                           const std::string& controlSecret) {
  server.SetControlSecret(controlSecret);
  RegisterControl(server);
  RegisterDownloadRoutes(server);
  RegisterFetchRoutes(server, dataFolder);
  RegisterLoginRoutes(server, dataFolder);
  RegisterPortalRoutes(server);
  RegisterWatcherRoutes(server);  // after the portal routes: its channel 0 page replaces theirs
  RegisterRoadRoutes(server, dataFolder);  // after the portal routes: replaces channel 1
  // After the channel pages: it puts the page-host switch on them.
  RegisterAccountRoutes(server, RegisterChannelRoutes(server));
  RegisterTitleRoutes(server);
  RegisterLinksRoutes(server);
  RegisterPageAnalysisRoutes(server);
  // The data folder's files are added after every named route.
  server.ServeFolder(dataFolder);
}

}  // namespace kxw::service
