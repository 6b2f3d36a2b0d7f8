#include "service/standin_control.h"

#include <curl/curl.h>

#include <random>

#include "service/http_server.h"

namespace kxw::service {
namespace {

// Returning the full size tells curl the chunk was taken; a smaller return would abort the
// transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

std::string NewControlSecret() {
  std::random_device random;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string secret;
  // 32 digits of 16 values each give 128 random bits.
  for (int i = 0; i < 32; ++i) secret += "0123456789abcdef"[digit(random)];
  return secret;
}

ControlReply AskStandIn(const std::string& url, const std::string& secret) {
  ControlReply reply;
  CURL* curl = curl_easy_init();
  // reply.status stays 0 when curl cannot start or the transfer fails.
  if (!curl) return reply;
  const std::string header = std::string(kControlSecretHeader) + ": " + secret;
  curl_slist* headers = curl_slist_append(nullptr, header.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // An empty proxy string stops libcurl from using any proxy set in the environment for this
  // loopback request.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  if (curl_easy_perform(curl) == CURLE_OK)
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

}  // namespace kxw::service
