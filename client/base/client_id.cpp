/*
 * Builds the client identifier from the system descriptions named in SystemSources. Mount lines
 * are parsed into Mount records; the root mount and the first other block-device mount each become
 * a label, a tag and a hex serial, found by matching the mount against the by-uuid and by-label
 * link folders. One adapter address comes from the net class folder. BuildClientId joins the
 * non-empty parts behind their prefixes.
 */
#include "client/base/client_id.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "common/ascii_case.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

// One mountinfo line: the device number from the third field, the mount point from the fifth, and
// the source from the second word after "-".
struct Mount {
  unsigned major = 0, minor = 0;
  std::string mountPoint;
  std::string source;
};

// mountinfo escapes blanks and a few more characters as "\ooo" (octal); by-label names as
// "\xHH".
std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs four characters from the backslash on; "\x20" becomes a blank.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16)));
      i += 3;
    } else if (text[i] == '\\' && i + 3 < text.size() &&
               std::all_of(text.begin() + i + 1, text.begin() + i + 4,
                           [](char c) { return c >= '0' && c <= '7'; })) {
      // Three octal digits, e.g. "\040" gives a blank; i then skips past them.
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 3)), nullptr, 8)));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::vector<Mount> ReadMounts(const std::string& file) {
  std::vector<Mount> mounts;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, word;
    if (!(fields >> id >> parent >> device >> root >> point)) continue;
    // Optional fields run up to the "-" separator; a line without it fails the next read and is
    // dropped.
    while (fields >> word && word != "-") {
    }
    std::string type, source;
    if (!(fields >> type >> source)) continue;
    Mount mount;
    if (std::sscanf(device.c_str(), "%u:%u", &mount.major, &mount.minor) != 2) continue;
    mount.mountPoint = Unescape(point);
    mount.source = Unescape(source);
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

// The name of the entry of `folder` (a folder of links to device nodes) that names the mount's
// device: the same node, or a node with the mount's device number.
std::optional<std::string> LinkNaming(const std::string& folder, const Mount& mount) {
  std::error_code error;
  // On error, source stays empty and only the device-number match counts.
  const fs::path source = fs::weakly_canonical(mount.source, error);
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::error_code ignored;
    const fs::path target = fs::canonical(entry.path(), ignored);
    if (ignored) continue;
    struct stat info {};
    const bool sameNumber = stat(target.c_str(), &info) == 0 && S_ISBLK(info.st_mode) &&
                            info.st_rdev == makedev(mount.major, mount.minor);
    // The first match in directory order wins.
    if ((!source.empty() && target == source) || sameNumber)
      return Unescape(entry.path().filename().string());
  }
  return std::nullopt;
}

// label + " DISKC " + serial, or empty when the volume's serial cannot be read.
std::string VolumeText(const SystemSources& sources, const Mount& mount, const char* tag) {
  std::optional<std::uint32_t> serial;
  // The serial is the first eight hex digits of the UUID with dashes dropped, so 1234abcd-...
  // gives 0x1234ABCD; fewer digits fall back to the file system id.
  if (const auto uuid = LinkNaming(sources.disksByUuid, mount)) {
    std::string digits;
    for (char c : *uuid)
      if (std::isxdigit(static_cast<unsigned char>(c))) digits.push_back(c);
    if (digits.size() >= 8)
      serial = static_cast<std::uint32_t>(std::stoul(digits.substr(0, 8), nullptr, 16));
  }
  if (!serial) {
    struct statvfs info {};
    if (statvfs(mount.mountPoint.c_str(), &info) != 0) return {};
    // f_fsid is cut to 32 bits; when statvfs fails, the whole part is empty.
    serial = static_cast<std::uint32_t>(info.f_fsid);
  }
  // Without a label link the text starts with a blank, e.g. " DISKC 1234ABCD".
  const std::string label = LinkNaming(sources.disksByLabel, mount).value_or("");
  char number[16];
  // Hex without leading zeros: 0x00AB12CD prints as AB12CD.
  std::snprintf(number, sizeof number, "%X", *serial);
  return kxw::ToAsciiUpper(label + " " + tag + " " + number);
}

}  // namespace

std::string DriveCText(const SystemSources& sources) {
  for (const Mount& mount : ReadMounts(sources.mountInfo))
    if (mount.mountPoint == "/") return VolumeText(sources, mount, "DISKC");
  return {};
}

std::string DriveDText(const SystemSources& sources) {
  for (const Mount& mount : ReadMounts(sources.mountInfo))
    if (mount.mountPoint != "/" && mount.major != 0)  // backed by a block device
      return VolumeText(sources, mount, "DISKD");
  return {};
}

std::string AdapterAddressText(const SystemSources& sources) {
  struct Adapter {
    int index;
    std::string address;
  };
  std::vector<Adapter> adapters;
  std::error_code error;
  // Each entry is one interface; its flags, ifindex and address files are read as one word each,
  // and a missing file reads as empty.
  for (const auto& entry : fs::directory_iterator(sources.netClass, error)) {
    auto read = [&](const char* name) {
      std::string value;
      std::ifstream(entry.path() / name) >> value;
      return value;
    };
    const std::string flags = read("flags"), index = read("ifindex");
    constexpr unsigned long kLoopback = 0x8;  // IFF_LOOPBACK
    // Skips interfaces with no flags, or with the loopback bit set in the hex flags.
    if (flags.empty() || (std::strtoul(flags.c_str(), nullptr, 16) & kLoopback)) continue;
    unsigned bytes[6];
    const std::string address = read("address");
    char rest;
    // The trailing %c makes any longer address return 7, so only six-byte addresses pass; all-zero
    // ones are skipped next.
    if (std::sscanf(address.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[0], &bytes[1], &bytes[2],
                    &bytes[3], &bytes[4], &bytes[5], &rest) != 6)
      continue;
    if (std::all_of(std::begin(bytes), std::end(bytes), [](unsigned b) { return b == 0; }))
      continue;
    char text[32];
    // 00:1a:2b:3c:4d:5e becomes "KXW001A2B3C4D5E" after upper-casing; a missing ifindex counts as
    // 0.
    std::snprintf(text, sizeof text, "KXW%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5]);
    adapters.push_back({index.empty() ? 0 : std::atoi(index.c_str()), kxw::ToAsciiUpper(text)});
  }
  if (adapters.empty()) return {};
  // The lowest interface index wins; on a tie, the first in directory order.
  return std::min_element(adapters.begin(), adapters.end(),
                          [](const Adapter& a, const Adapter& b) { return a.index < b.index; })
      ->address;
}

bool IsPlainText(std::string_view text) {
  return text.size() <= 100 && std::all_of(text.begin(), text.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return byte >= 32 && byte <= 126;
         });
}

std::string BuildClientId(const SystemSources& sources) {
  std::string id;
  if (const std::string c = DriveCText(sources); !c.empty()) id += "YP001" + c;
  if (const std::string d = DriveDText(sources); !d.empty()) id += "ZB002" + d;
  // Only the adapter part is checked with IsPlainText.
  if (const std::string adapter = AdapterAddressText(sources);
      !adapter.empty() && IsPlainText(adapter))
    id += "WK003" + adapter;
  return id;
}

}  // namespace harrowen
