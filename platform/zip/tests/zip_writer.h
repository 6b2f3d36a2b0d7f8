// Test archives made at test time: members with any name, content and Unix mode (links
// included), encrypted with a password; and a snapshot of a folder tree, to see what an
// extraction changed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kxw::zip::test {

struct MemberSpec {
  std::string name;     // stored as given (raw bytes)
  std::string content;  // a link's target for a link
  mode_t mode = 0100644;
  bool utf8 = false;   // mark the name as UTF-8
  bool plain = false;  // stored without encryption even when the archive has a password
  // When not 0: the content is this many zero bytes, made while the archive is written (a
  // large member costs no memory and compresses to almost nothing).
  std::uint64_t zeros = 0;
};

// Writes the archive; members are encrypted with `password` unless it is empty. False when
// libzip refused.
bool WriteArchive(const std::string& path, const std::vector<MemberSpec>& members,
                  const std::string& password);

// Every entry under `folder` by relative path: a file with its content, a link as "-> " and
// its target, a folder as its path with a trailing "/" and an empty text.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder);

}  // namespace kxw::zip::test
