/*
 * Builds the addresses of a channel page. WithQueryBlock joins the query block with '?' or, when
 * the address already has one, with '&': "a?x=1" and "u=2" give "a?x=1&u=2". The five hosts to try
 * are the page's own host and then four fallback hosts. Each fallback host is read from the
 * service addresses of the install folder, with a built-in default.
 */
#include "client/portal/channel_address.h"

#include "client/shell/service_addresses.h"
#include "common/text_ops.h"

namespace harrowen {

std::array<std::string, 4> FallbackPageHosts(const std::string& installDir) {
  static constexpr const char* kBuiltIn[] = {
      "http://page2.qzvservice.invalid", "http://page3.qzvservice.invalid",
      "http://page4.qzvservice.invalid", "http://page5.qzvservice.invalid"};
  std::array<std::string, 4> hosts;
  for (size_t i = 0; i < hosts.size(); ++i)
    hosts[i] = ServiceAddress(installDir, "PageHost" + std::to_string(i + 2), kBuiltIn[i]);
  return hosts;
}

std::string WithQueryBlock(const std::string& pageAddress, const std::string& linePar) {
  return pageAddress + (pageAddress.find('?') != std::string::npos ? "&" : "?") + linePar;
}

PageTarget PageTargetFor(const std::string& pageAddress, const std::string& linePar,
                         const std::array<std::string, 4>& fallbackHosts) {
  PageTarget target;
  const std::string address = WithQueryBlock(pageAddress, linePar);
  const std::string host = kxw::GetUrlHost(address);
  // The path is everything after the host's length, query block included.
  target.path = address.substr(host.size());
  target.hosts[0] = kxw::GetUrlHost(pageAddress);
  for (size_t i = 0; i < fallbackHosts.size(); ++i) target.hosts[i + 1] = fallbackHosts[i];
  return target;
}

}  // namespace harrowen
