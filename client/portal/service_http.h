// The main window's HTTP client of the machine-read requests (the pop-up poll, the account
// check): one http::Client on the main thread, to which the settings load gives the user's
// proxy. Requests block the main thread for their time (at most the client's time-out).
#pragma once

#include <string>

#include "platform/http/http_client.h"

namespace harrowen {

// The client (main thread only).
http::Client& ServiceClient();

struct HttpTextResult {
  bool ok = false;   // the service answered with success
  std::string body;  // the answer's body as received (bytes), empty on failure
};

// POSTs `body` as plain text to `url`.
HttpTextResult PostText(const std::string& url, const std::string& body);
// GETs `url`; the body as UTF-8 (read as GBK unless the answer names UTF-8).
HttpTextResult GetText(const std::string& url);

}  // namespace harrowen
