/*
 * Reads service addresses from the install folder's service settings file, each falling back to a
 * built-in address; the Bt base list reads one key per built-in entry, so the file can replace any
 * entry while the others keep theirs.
 */
#include "client/shell/service_addresses.h"

#include "common/profile.h"

namespace harrowen {

std::string ServiceAddress(const std::string& installDir, std::string_view key,
                           std::string_view builtIn) {
  return kxw::ReadProfileString(installDir + kServiceSettingsFile, kServiceSection, key, builtIn);
}

std::vector<std::string> BuiltInBtBases(const std::string& installDir) {
  static constexpr const char* kBuiltIn[kBuiltInBtBaseCount] = {
      "http://bt1.tessaly.invalid", "http://bt2.tessaly.invalid", "http://bt3.tessaly.invalid",
      "http://bt4.tessaly.invalid", "http://bt5.tessaly.invalid", "http://bt6.tessaly.invalid"};
  std::vector<std::string> bases;
  // Keys count from one (entry 0 is read as "BtBase1"), and the list keeps the built-in order.
  for (int i = 0; i < kBuiltInBtBaseCount; ++i)
    bases.push_back(ServiceAddress(installDir, "BtBase" + std::to_string(i + 1), kBuiltIn[i]));
  return bases;
}

}  // namespace harrowen
