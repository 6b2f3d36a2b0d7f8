/*
 * Runs the blocking Client's requests: Get and Post copy the current settings into a Request, and
 * Perform builds one CurlTransfer on the calling thread and blocks in curl_easy_perform until it
 * ends.
 */
#include "platform/http/http_client.h"

#include "common/ascii_case.h"
#include "common/codepage.h"
#include "platform/http/curl_transfer.h"

namespace http {

Client::Client() { InitCurlOnce(); }

void Client::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
  settings_.connectTimeout = connect;
  settings_.totalTimeout = total;
}

Response Client::Get(const std::string& url) { return Perform({url, false, {}, {}, settings_}); }

Response Client::Post(const std::string& url, std::string_view body,
                      const std::string& contentType) {
  return Perform({url, true, std::string(body), contentType, settings_});
}

Response Client::Perform(Request request) {
  // Once Abort has been called, every later request fails here, before any handle is made.
  if (aborted_) return CurlTransfer::Failed("aborted");
  CurlTransfer transfer(std::move(request), &aborted_);
  if (!transfer.handle()) return CurlTransfer::Failed("no transfer handle");
  return transfer.Finish(curl_easy_perform(transfer.handle()));
}

std::string BodyText(const Response& response) {
  // The content type is lowered, then searched: "text/html; charset=UTF-8" contains "utf-8" and is
  // returned as it is, while a plain "text/html" is read as GBK.
  const std::string type = kxw::ToAsciiLower(response.contentType);
  if (type.find("utf-8") != std::string::npos || type.find("utf8") != std::string::npos)
    return response.body;
  return kxw::FromGbk(response.body);
}

}  // namespace http
