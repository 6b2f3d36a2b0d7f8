// The stand-in's newspaper channel (channel 1, "报纸") with a link to each guide file that the
// data folder holds in "guides/": the page a reader clicks to download an issue. Replaces the
// portal routes' plain page of that channel, so it is registered after them.
#pragma once

#include <filesystem>

#include "service/http_server.h"

namespace kxw::service {

inline constexpr char kNewspaperChannelPath[] = "/portal/channel1.htm";
inline constexpr char kGuideFolder[] = "guides";

void RegisterRoadRoutes(HttpServer& server, const std::filesystem::path& dataFolder);

}  // namespace kxw::service
