// Test archives made at test time: members with any name, content and Unix mode (links
// included), encrypted with a password.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kxw::zip::test {

struct MemberSpec {
  std::string name;     // stored as given (raw bytes)
  std::string content;  // a link's target for a link
  mode_t mode = 0100644;
  bool utf8 = false;    // mark the name as UTF-8
};

// Writes the archive; members are encrypted with `password` unless it is empty. False when
// libzip refused.
bool WriteArchive(const std::string& path, const std::vector<MemberSpec>& members,
                  const std::string& password);

}  // namespace kxw::zip::test
