// The client identifier: the text by which the client names this computer to the service,
// built from the labels and serial numbers of two volumes and the first network adapter's
// address. On this system the "C:" volume is the root file system, the "D:" volume the next
// mounted block-device file system, and a volume's serial number the first 32 bits of its
// UUID (the file system id where it has none).
#pragma once

#include <string>
#include <string_view>

namespace harrowen {

// Where the system describes its mounts, disks and network adapters; tests point them at
// folders of their own.
struct SystemSources {
  std::string mountInfo = "/proc/self/mountinfo";
  std::string disksByLabel = "/dev/disk/by-label";
  std::string disksByUuid = "/dev/disk/by-uuid";
  std::string netClass = "/sys/class/net";
};

// The three parts without their tags, upper-cased; empty when unavailable.
std::string DriveCText(const SystemSources& sources = {});
std::string DriveDText(const SystemSources& sources = {});
std::string AdapterAddressText(const SystemSources& sources = {});

// At most 100 bytes, each between 32 and 126.
bool IsPlainText(std::string_view text);

// "YP001" + C part, "ZB002" + D part, "WK003" + adapter part, each only when present.
std::string BuildClientId(const SystemSources& sources = {});

}  // namespace harrowen
