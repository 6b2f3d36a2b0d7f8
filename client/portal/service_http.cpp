/*
 * Gives both text requests one shared client, and turns any response that is not Ok into an empty,
 * failed result.
 */
#include "client/portal/service_http.h"

namespace harrowen {

http::Client& ServiceClient() {
  // A function-local static, built on the first call and then shared by PostText and GetText.
  static http::Client client;
  return client;
}

HttpTextResult PostText(const std::string& url, const std::string& body) {
  http::Response response = ServiceClient().Post(url, body, "text/plain");
  if (!response.Ok()) return {};
  return {true, std::move(response.body)};
}

HttpTextResult GetText(const std::string& url) {
  const http::Response response = ServiceClient().Get(url);
  if (!response.Ok()) return {};
  return {true, http::BodyText(response)};
}

}  // namespace harrowen
