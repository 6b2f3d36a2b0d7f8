// The account files in the install folder's "default" folder: longurl.dat (the service's
// account addresses, shipped) and recolong.dat (the account last used, written by the client).
// recolong.dat holds the password only when 记住密码 is ticked, and is readable by its user
// alone.
#pragma once

#include <string>

namespace harrowen {

struct AccountAddresses {
  std::string reg, check, manage, forgotPassword;  // keys reg, long, mangpage, unpas
};
AccountAddresses ReadLongUrl(const std::string& path);

struct RecoLong {
  std::string name;          // usid
  std::string password;      // uspa
  bool autoLogin = true;     // auto
  bool keepPassword = true;  // apas
};
RecoLong ReadRecoLong(const std::string& path);
// Writes the four values (the password only when keepPassword); the file is made 0600 first.
// False when they were not all written.
[[nodiscard]] bool SaveRecoLong(const std::string& path, const RecoLong& values);

}  // namespace harrowen
