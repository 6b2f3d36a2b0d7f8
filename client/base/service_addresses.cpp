/*
 * Looks up each of the client's service addresses in the install tree's service settings file,
 * falling back to the address written in here. The list helpers build numbered keys from a loop
 * index, and the header fixes how many there are.
 */
#include "client/base/service_addresses.h"

#include "common/profile.h"

namespace harrowen {

std::string ServiceAddress(const std::string& installDir, std::string_view key,
                           std::string_view builtIn) {
  // Plain concatenation: kServiceSettingsFile begins with "/", so installDir is taken without a
  // trailing slash, e.g. "/srv/t" reads "/srv/t/System/Service.ini".
  return kxw::ReadProfileString(installDir + kServiceSettingsFile, kServiceSection, key, builtIn);
}

std::vector<std::string> BuiltInBtBases(const std::string& installDir) {
  static constexpr const char* kBuiltIn[kBuiltInBtBaseCount] = {
      "http://bt1.tessaly.invalid", "http://bt2.tessaly.invalid", "http://bt3.tessaly.invalid",
      "http://bt4.tessaly.invalid", "http://bt5.tessaly.invalid", "http://bt6.tessaly.invalid"};
  std::vector<std::string> bases;
  for (int i = 0; i < kBuiltInBtBaseCount; ++i)
    bases.push_back(ServiceAddress(installDir, "BtBase" + std::to_string(i + 1), kBuiltIn[i]));
  return bases;
}

std::string HomePageAddress(const std::string& installDir) {
  return ServiceAddress(installDir, "HomeUrl", "http://www.tessaly.invalid/");
}

std::array<std::string, 4> FallbackPageHosts(const std::string& installDir) {
  static constexpr const char* kBuiltIn[] = {
      "http://page2.tessaly.invalid", "http://page3.tessaly.invalid",
      "http://page4.tessaly.invalid", "http://page5.tessaly.invalid"};
  std::array<std::string, 4> hosts;
  for (std::size_t i = 0; i < hosts.size(); ++i)
    hosts[i] = ServiceAddress(installDir, "PageHost" + std::to_string(i + 2), kBuiltIn[i]);
  return hosts;
}

}  // namespace harrowen
