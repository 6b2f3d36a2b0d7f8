// The control requests of a stand-in as its starter sends them: the starter makes a secret,
// gives it to the stand-in (RegisterServiceRoutes, or the stand-in program's secret file) and
// sends it with each control request.
#pragma once

#include <string>

namespace kxw::service {

// A new secret: 32 random hexadecimal digits.
std::string NewControlSecret();

struct ControlReply {
  long status = 0;  // 0: no answer
  std::string body;
};

// GET of `url` ("http://127.0.0.1:PORT/__standin/...") with `secret` in its header.
ControlReply AskStandIn(const std::string& url, const std::string& secret);

}  // namespace kxw::service
