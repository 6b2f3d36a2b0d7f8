// The stand-in's account pages beside the account check and the management page (channel
// routes): the registration page and the forgotten-password page. With those four, every
// address of an install tree's default/longurl.dat answers. Both pages name the stand-in's
// one account, so that a newcomer can log in.
#pragma once

#include <memory>

#include "service/channel_routes.h"
#include "service/http_server.h"

namespace kxw::service {

inline constexpr char kAccountRegisterPath[] = "/account/register.htm";
inline constexpr char kAccountPasswordPath[] = "/account/password.htm";

// The pages name the account of `state` (the one the account check knows).
void RegisterAccountRoutes(HttpServer& server, std::shared_ptr<const PortalState> state);

}  // namespace kxw::service
