#include "platform/zip/tests/zip_writer.h"

#include <zip.h>

#include <fstream>
#include <sstream>

namespace kxw::zip::test {

bool WriteArchive(const std::string& path, const std::vector<MemberSpec>& members,
                  const std::string& password) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  // Traditional encryption where this libzip writes it (what the service's archives use),
  // else AES.
  const zip_uint16_t method = zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1)
                                  ? ZIP_EM_TRAD_PKWARE
                                  : ZIP_EM_AES_256;
  for (const MemberSpec& member : members) {
    const bool folder = !member.name.empty() && member.name.back() == '/';
    zip_int64_t index = -1;
    const zip_flags_t flags = member.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW;
    if (folder) {
      index = zip_dir_add(archive, member.name.c_str(), flags);
    } else {
      zip_source_t* source =
          zip_source_buffer(archive, member.content.data(), member.content.size(), 0);
      if (!source) break;
      index = zip_file_add(archive, member.name.c_str(), source, flags | ZIP_FL_OVERWRITE);
      if (index < 0) zip_source_free(source);
    }
    if (index < 0 ||
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(member.mode) << 16) != 0 ||
        (!password.empty() && !folder &&
         zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), method,
                                 password.c_str()) != 0)) {
      zip_discard(archive);
      return false;
    }
  }
  return zip_close(archive) == 0;
}

std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).generic_string();
    if (entry.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ostringstream content;
      content << std::ifstream(entry.path(), std::ios::binary).rdbuf();
      entries[name] = content.str();
    } else {
      entries[name + "/"] = "";
    }
  }
  return entries;
}

}  // namespace kxw::zip::test
