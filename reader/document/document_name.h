// The publication name, issue date and issue id that a pack's file name carries.
#pragma once

#include <string>

namespace pagrin {

struct DocumentName {
  std::string bn;  // publication name
  std::string bd;  // issue date
  std::string bi;  // issue id
};

// The file name without folder and extension is the publication name, unless its first "-"
// stands at byte position p > 4 (of the GBK text) and the 4 bytes before it, read as a number,
// exceed 2005: then the name is the first p - 4 bytes, the date the 10 bytes from p - 4 and the
// id the bytes from p + 6 on. So "晨报2011-02-13A01" gives 晨报, 2011-02-13 and A01.
DocumentName ParseDocumentFileName(const std::string& path);

}  // namespace pagrin
