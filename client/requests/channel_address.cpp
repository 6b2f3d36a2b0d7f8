#include "client/requests/channel_address.h"

#include "common/text_ops.h"

namespace harrowen {

std::string WithQueryBlock(const std::string& pageAddress, const std::string& linePar) {
  return pageAddress + (pageAddress.find('?') != std::string::npos ? "&" : "?") + linePar;
}

PageTarget PageTargetFor(const std::string& pageAddress, const std::string& linePar,
                         const std::array<std::string, 4>& fallbackHosts) {
  PageTarget target;
  const std::string address = WithQueryBlock(pageAddress, linePar);
  const std::string host = kxw::GetUrlHost(address);
  target.path = address.substr(host.size());
  target.hosts[0] = kxw::GetUrlHost(pageAddress);
  for (size_t i = 0; i < fallbackHosts.size(); ++i) target.hosts[i + 1] = fallbackHosts[i];
  return target;
}

}  // namespace harrowen
