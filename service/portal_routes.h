// The stand-in's answers to the first run's location request and the portal's pages: the
// channels, the five tabs of channel 0, the ad panel, search and help. Plain small pages.
#pragma once

#include "service/http_server.h"

namespace kxw::service {

// The location request and its reply text (GBK on the wire).
inline constexpr char kLocationPath[] = "/LongClientStart/getadd.asp";
inline constexpr char kStandInLocation[] = "广东省广州市 电信";

void RegisterPortalRoutes(HttpServer& server);

}  // namespace kxw::service
