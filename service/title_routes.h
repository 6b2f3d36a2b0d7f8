// What the stand-in answers for the title protocol: a page of the service that, once loaded,
// sets a title asking the client to start its download program.
//
//   GET /portal/protocol.htm      a page whose script sets the title "KXWHTTP://..." (the
//                                 mark in capitals, the rest as the service writes it)
#pragma once

#include "service/http_server.h"

namespace kxw::service {

inline constexpr char kProtocolPagePath[] = "/portal/protocol.htm";
inline constexpr char kProtocolTitle[] = "KXWHTTP://get?BookID=20261213A1&Name=报 纸";

void RegisterTitleRoutes(HttpServer& server);

}  // namespace kxw::service
