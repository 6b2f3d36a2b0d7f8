#include "client/location/server_lines.h"

#include "client/base/service_addresses.h"
#include "common/ascii_case.h"

namespace harrowen {
namespace {

// The service's code of each line, 网通 to 教育网.
constexpr const char* kLineCodes[] = {"wt", "dx", "tt", "ck", "lt", "yd", "gd", "jy"};
constexpr int kProvinceHosts = 37;  // lines 0 and 1 have one host per province 0 to 36

ServerLineTable MakeTable(const char* role, const std::string& override) {
  ServerLineTable table;
  auto host = [&](int line, int province) {
    // An override replaces each generated name, but it leaves the unfilled entries empty.
    if (!override.empty()) return override;
    return std::string(kLineCodes[line]) + std::to_string(province) + "." + role +
           ".tessaly.invalid";
  };
  for (int line = 0; line < 2; ++line)
    for (int province = 0; province < kProvinceHosts; ++province)
      table[line * kProvincesPerLine + province] = host(line, province);
  for (int line = 2; line < 8; ++line) table[line * kProvincesPerLine] = host(line, 0);
  // 其它, and the line after it, use the host of 网通 in 北京.
  table[8 * kProvincesPerLine] = table[0];
  table[9 * kProvincesPerLine] = table[0];
  return table;
}

std::string HostSetting(const std::string& installDir, const char* key) {
  std::string host = ServiceAddress(installDir, key, "");
  // A setting that is not a plain host is dropped, and the generated names are used instead.
  return IsPlainHost(host) ? host : std::string();
}

}  // namespace

bool IsPlainHost(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  const std::size_t colon = host.find(':');
  const std::string name = host.substr(0, colon);
  if (name.empty()) return false;
  for (char c : name)
    if (!kxw::IsAsciiAlnum(c) && c != '.' && c != '-') return false;
  if (colon == std::string::npos) return true;
  const std::string port = host.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (!kxw::IsAsciiDigit(c)) return false;
  // The port has at most 5 digits, so stoi cannot overflow. "login.local:81" passes, while "a:b:c"
  // fails on the non-digit ':' in its port.
  return std::stoi(port) > 0 && std::stoi(port) <= 65535;
}

ServerLineTables BuiltInServerLines(const std::string& installDir) {
  return {MakeTable("login", HostSetting(installDir, "LineLoginHost")),
          MakeTable("www", HostSetting(installDir, "LinePageHost"))};
}

int ServerLineIndex(int province, int line) {
  if (line > 1 || province < 0) province = 0;
  if (line < 0) line = 0;
  const int index = line * kProvincesPerLine + province;
  return index < kServerLineCount ? index : 0;
}

}  // namespace harrowen
