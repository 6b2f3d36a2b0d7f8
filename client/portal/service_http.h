// The synchronous HTTP client of the portal's machine-read requests (the pop-up poll, the
// account check): follows redirects, sends the accept text "text/html, */*" and the agent
// text of the client, and counts an error status after redirects as a failure. Blocks the
// calling thread for the time of the request (at most its time limit).
#pragma once

#include <optional>
#include <string>

namespace harrowen {

struct HttpTextResult {
  bool ok = false;   // an answer with a status below 400 after redirects
  std::string body;  // the answer's body, as received
};

// POSTs `body` to `url`; the reply's body when the service answered with success.
HttpTextResult PostText(const std::string& url, const std::string& body);
// GETs `url`.
HttpTextResult GetText(const std::string& url);

// Percent-encodes every byte outside the unreserved characters (letters, digits, "-._~").
std::string PercentEncode(const std::string& bytes);

}  // namespace harrowen
