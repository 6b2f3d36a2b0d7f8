// The stand-in's answers to the first run's location request and the portal's pages: the
// channels, the five tabs of channel 0, the ad panel, search and help. Plain small pages.
#pragma once

#include <string>

#include "service/http_server.h"

namespace kxw::service {

// The location request and its reply text (GBK on the wire).
inline constexpr char kLocationPath[] = "/LongClientStart/getadd.asp";
inline constexpr char kStandInLocation[] = "广东省广州市 电信";

// A plain page of the stand-in's portal: `title` as its heading, then `body` (HTML).
HttpReply PortalPage(const std::string& title, const std::string& body);

void RegisterPortalRoutes(HttpServer& server);

}  // namespace kxw::service
