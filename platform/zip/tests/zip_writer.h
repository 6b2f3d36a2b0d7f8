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
  bool aes = false;  // AES-256 in place of the traditional method
};

// Writes the archive; members are encrypted with `password` unless it is empty. False when
// libzip refused.
bool WriteArchive(const std::string& path, const std::vector<MemberSpec>& members,
                  const std::string& password);

// A member written byte by byte, as a hostile archive would hold it: flagged encrypted
// (traditional, or AES-256 with its extra field) yet storing `data` as it stands, with the
// sizes and check value that its entries declare.
struct RawMember {
  std::string name;
  std::string data;  // the stored bytes, encryption header included when there is one
  bool aes = false;
  std::uint32_t size = 0;  // the declared size once extracted
  std::uint32_t crc = 0;
};

// A member flagged encrypted that stores nothing at all: no encryption header, no data.
inline RawMember HollowMember(std::string name, bool aes = false) {
  return {std::move(name), "", aes, 0, 0};
}

// A traditional encryption header of 12 random bytes (drawn from `seed` on) that, decrypted
// with `password`, happens to end in `check`: the check byte that libzip compares with the
// top byte of the member's CRC-32 (or of its time). One header in 256 made without the
// password does, so about one archive in 128 made without it passes that check.
std::string LuckyTraditionalHeader(const std::string& password, unsigned char check,
                                   unsigned seed = 1);

// Writes a stored (uncompressed) archive of such members, made by a Unix zipper (mode
// 0100644). False when the file cannot be written.
bool WriteRawArchive(const std::string& path, const std::vector<RawMember>& members);

// Every entry under `folder` by relative path: a file with its content, a link as "-> " and
// its target, a folder as its path with a trailing "/" and an empty text.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder);

}  // namespace kxw::zip::test
