/*
 * Builds test archives in two ways. WriteArchive goes through libzip: members are
 * password-encrypted unless flagged plain, and zero-filled members are streamed by ZerosSource.
 * WriteRawArchive assembles every header byte itself, so an entry can claim encryption while
 * storing whatever data the caller gives. LuckyTraditionalHeader searches seeded pseudo-random
 * 12-byte headers until one, decrypted through TraditionalKeys, ends in a wanted byte; it is meant
 * to be used as a RawMember's data. Snapshot reads a folder tree back into a path-to-content map,
 * for comparison before and after an extraction.
 */
#include "platform/zip/tests/zip_writer.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kxw::zip::test {
namespace {

// A source of `size` zero bytes.
struct Zeros {
  // Total bytes the source yields.
  zip_uint64_t size = 0;
  // Bytes handed out since the last open; reset on open so a reread starts from zero.
  zip_uint64_t done = 0;
};

// libzip source callback: each command returns 0 or a byte count on success, and -1 for any
// command it does not handle.
zip_int64_t ZerosSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* zeros = static_cast<Zeros*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      zeros->done = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // The smaller of the request and what is left. With size 100000 and 65536 asked, reads give
      // 65536, then 34464, then 0, which ends the data.
      const zip_uint64_t n = std::min(length, zeros->size - zeros->done);
      std::memset(data, 0, n);
      zeros->done += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->size = zeros->size;
      // A fixed time: traditional encryption's password check takes the time's high byte,
      // which must be the one the entry gets.
      stat->mtime = 1700000000;
      stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      // A stat command reports how many bytes of the struct it filled.
      return sizeof *stat;
    }
    case ZIP_SOURCE_ERROR:
      return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
      // The source owns the Zeros allocated in WriteArchive and deletes it when libzip frees the
      // source.
      delete zeros;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      return -1;
  }
}

void Put16(std::string& bytes, std::uint32_t value) {
  // Little-endian, low byte first: 0x21 becomes the bytes 0x21, 0x00.
  for (int i = 0; i < 2; ++i) bytes += static_cast<char>(value >> (8 * i));
}
void Put32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
}

// The fields that the local header and the central entry share, from "version needed" on.
std::string SharedFields(const RawMember& member, const std::string& extra) {
  std::string bytes;
  Put16(bytes, 20);                   // version needed
  Put16(bytes, 1);                    // flags: encrypted
  // 99 marks AES; the extra field then tells the real method.
  Put16(bytes, member.aes ? 99 : 0);  // method: AES, or stored
  Put16(bytes, 0);                    // time
  Put16(bytes, 0x21);                 // date: 1980-01-01
  Put32(bytes, member.crc);
  // The compressed size is the stored bytes, encryption header included; the declared size may
  // differ freely.
  Put32(bytes, static_cast<std::uint32_t>(member.data.size()));
  Put32(bytes, member.size);
  Put16(bytes, static_cast<std::uint32_t>(member.name.size()));
  Put16(bytes, static_cast<std::uint32_t>(extra.size()));
  return bytes;
}

// The traditional method's keys (the PKWARE application note, 6.1).
class TraditionalKeys {
 public:
  explicit TraditionalKeys(const std::string& password) {
    for (char c : password) Update(static_cast<unsigned char>(c));
  }
  unsigned char Decrypt(unsigned char c) {
    const std::uint32_t temp = (keys_[2] | 2) & 0xffff;
    const auto plain = static_cast<unsigned char>(c ^ ((temp * (temp ^ 1)) >> 8));
    Update(plain);
    return plain;
  }

 private:
  static std::uint32_t Crc(std::uint32_t crc, unsigned char byte) {
    crc ^= byte;
    // One CRC-32 step per byte, done bit by bit.
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    return crc;
  }
  void Update(unsigned char c) {
    keys_[0] = Crc(keys_[0], c);
    keys_[1] = (keys_[1] + (keys_[0] & 0xff)) * 134775813u + 1;
    keys_[2] = Crc(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
  }
  std::uint32_t keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

}  // namespace

std::string LuckyTraditionalHeader(const std::string& password, unsigned char check,
                                   unsigned seed) {
  std::uint32_t state = seed;
  for (;;) {
    std::string header;
    for (int i = 0; i < 12; ++i) {
      // A linear congruential step; bits 16 to 23 of the state become the byte, so each seed
      // always gives the same headers.
      state = state * 1103515245u + 12345u;
      header += static_cast<char>(state >> 16);
    }
    TraditionalKeys keys(password);
    unsigned char last = 0;
    // All 12 bytes are decrypted in order because each one updates the keys; only the last result
    // is compared.
    for (char c : header) last = keys.Decrypt(static_cast<unsigned char>(c));
    // The loop ends only on a match, which takes about 256 candidates on average.
    if (last == check) return header;
  }
}

bool WriteRawArchive(const std::string& path, const std::vector<RawMember>& members) {
  std::string archive, directory;
  for (const RawMember& member : members) {
    // AES-256 ("AE-2", vendor "AE", strength 3) over stored data.
    const std::string extra = member.aes ? std::string(
                                               "\x01\x99\x07\x00\x02\x00"
                                               "AE"
                                               "\x03\x00\x00",
                                               11)
                                         : "";
    // Offset of this local header, taken before appending, for the central entry.
    const auto offset = static_cast<std::uint32_t>(archive.size());
    const std::string shared = SharedFields(member, extra);
    // No data descriptor follows, so the sizes in the shared fields are final.
    archive += "PK\3\4" + shared + member.name + extra + member.data;
    directory += "PK\1\2";
    // The high byte 3 marks Unix; the low byte is version 2.0.
    Put16(directory, 3 << 8 | 20);  // made by a Unix zipper
    directory += shared;
    Put16(directory, 0);  // comment length
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    // The Unix mode sits in the high 16 bits: a regular file, 0644.
    Put32(directory, 0100644u << 16);
    Put32(directory, offset);
    directory += member.name + extra;
  }
  // The directory starts right after the last member's data.
  const auto directoryAt = static_cast<std::uint32_t>(archive.size());
  archive += directory + "PK\5\6";
  // Disk numbers, then entry counts on this disk and in total, then directory size and offset,
  // then comment length.
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, static_cast<std::uint32_t>(members.size()));
  Put16(archive, static_cast<std::uint32_t>(members.size()));
  Put32(archive, static_cast<std::uint32_t>(directory.size()));
  Put32(archive, directoryAt);
  Put16(archive, 0);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
  // The stream's state after the write reports any failure to open or write.
  return static_cast<bool>(out);
}

bool WriteArchive(const std::string& path, const std::vector<MemberSpec>& members,
                  const std::string& password) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  // Traditional encryption where this libzip writes it (what the service's archives use),
  // else AES.
  const zip_uint16_t traditional =
      zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1) ? ZIP_EM_TRAD_PKWARE : ZIP_EM_AES_256;
  for (const MemberSpec& member : members) {
    const zip_uint16_t method = member.aes ? ZIP_EM_AES_256 : traditional;
    const bool folder = !member.name.empty() && member.name.back() == '/';
    zip_int64_t index = -1;
    const zip_flags_t flags = member.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW;
    if (folder) {
      index = zip_dir_add(archive, member.name.c_str(), flags);
    } else {
      zip_source_t* source =
          member.zeros
              ? zip_source_function(archive, ZerosSource, new Zeros{member.zeros})
              : zip_source_buffer(archive, member.content.data(), member.content.size(), 0);
      if (!source) break;
      index = zip_file_add(archive, member.name.c_str(), source, flags | ZIP_FL_OVERWRITE);
      // A source that was not added is still the caller's to free.
      if (index < 0) zip_source_free(source);
      // Deflating turns the zeros into a tiny file.
      if (index >= 0 && member.zeros)
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    }
    // Any failure discards the whole archive, so no partial file is written.
    if (index < 0 ||
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(member.mode) << 16) != 0 ||
        (!password.empty() && !folder && !member.plain &&
         zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), method,
                                 password.c_str()) != 0)) {
      zip_discard(archive);
      return false;
    }
  }
  // zip_close writes the file and returns 0 on success.
  return zip_close(archive) == 0;
}

std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Generic form, so keys use "/" on any platform.
    const std::string name = entry.path().lexically_relative(folder).generic_string();
    // Checked first because is_regular_file follows links; the iterator does not descend into
    // linked folders.
    if (entry.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ostringstream content;
      content << std::ifstream(entry.path(), std::ios::binary).rdbuf();
      entries[name] = content.str();
    } else {
      // Every other entry, folders included, is keyed with a trailing "/".
      entries[name + "/"] = "";
    }
  }
  return entries;
}

}  // namespace kxw::zip::test
