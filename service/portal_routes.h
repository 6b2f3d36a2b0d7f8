// The stand-in's answers to the first run's location request and the portal's pages: the
// channels, the five tabs of channel 0, the ad panel, search and help, and the pages of the
// panels outside the portal (the download centre's ad panel, the pop-up ad window and the
// offline panel). Plain small pages.
#pragma once

#include <string>

#include "service/http_server.h"

namespace kxw::service {

// The location request and its reply text (GBK on the wire).
inline constexpr char kLocationPath[] = "/LongClientStart/getadd.asp";
inline constexpr char kStandInLocation[] = "广东省广州市 电信";

// The pages of the panels outside the portal.
inline constexpr char kDownloadAdPagePath[] = "/portal/ad/tbdown.htm";
inline constexpr char kPopupAdPagePath[] = "/portal/ad/popu.htm";
inline constexpr char kOfflinePagePath[] = "/portal/ad/offline.htm";

// A plain page of the stand-in's portal: `title` as its heading, then `body` (HTML).
HttpReply PortalPage(const std::string& title, const std::string& body);

// What a user can try from the portal, for channel 0's page: where to click for an issue over
// HTTP, over BitTorrent and a digital edition, a page that uses the title protocol, the
// account to log in with and the data update to ask for.
std::string TryOutList();

void RegisterPortalRoutes(HttpServer& server);

}  // namespace kxw::service
