/*
 * Reads and writes the account files as profile sections named "long": the four addresses of the
 * address file, and the last account's name, password and flags. Saving creates the file or
 * narrows it to mode 0600 before any value goes in through the profile writer.
 */
#include "client/account/account_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/profile.h"

namespace harrowen {
namespace {

constexpr char kSection[] = "long";

}  // namespace

AccountAddresses ReadLongUrl(const std::string& path) {
  // A missing key reads as "".
  auto value = [&](const char* key) { return kxw::ReadProfileString(path, kSection, key, ""); };
  return {value("reg"), value("long"), value("mangpage"), value("unpas")};
}

RecoLong ReadRecoLong(const std::string& path) {
  // autoLogin and keepPassword are not read back and keep the struct's defaults of true.
  RecoLong values;
  values.name = kxw::ReadProfileString(path, kSection, "usid", "");
  values.password = kxw::ReadProfileString(path, kSection, "uspa", "");
  return values;
}

bool SaveRecoLong(const std::string& path, const RecoLong& values) {
  // The file may hold a password: only its user may read it, from its first byte on.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  ::close(fd);
  const std::pair<const char*, std::string> keys[] = {
      {"auto", values.autoLogin ? "1" : "0"},
      {"apas", values.keepPassword ? "1" : "0"},
      {"usid", values.name},
      {"uspa", values.keepPassword ? values.password : ""},
  };
  // Stops at the first failed write, so the keys before it may already be written.
  for (const auto& [key, value] : keys)
    if (!kxw::WriteProfileString(path, kSection, key, value)) return false;
  return true;
}

}  // namespace harrowen
