/*
 * Checks a downloaded PDF or JPEG by its first bytes, so that a web page saved under a document's
 * name is recognised. Files with other extensions pass unchecked.
 */
#include "fetchwell/page_content.h"

#include <fstream>

#include "common/ascii_case.h"
#include "fetchwell/link_list.h"

namespace fetchwell {

bool HoldsContentOfItsType(const std::string& path) {
  const std::string extension = kxw::ToAsciiLower(FileExtension(path));
  const bool pdf = extension == ".pdf";
  const bool jpeg = extension == ".jpg" || extension == ".jpeg";
  if (!pdf && !jpeg) return true;
  std::ifstream in(path, std::ios::binary);
  std::string head(1024, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // gcount gives the bytes actually read, so an unreadable or short file leaves an empty or short
  // head, and an empty head fails both checks.
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (pdf) return head.find("%PDF") != std::string::npos;
  return head.size() >= 2 && head[0] == '\xFF' && head[1] == '\xD8';
}

}  // namespace fetchwell
