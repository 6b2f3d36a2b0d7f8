/*
 * Splits a pack's file name into publication name, date and id by byte positions of its GBK form,
 * converting each part back from GBK.
 */
#include "reader/document/document_name.h"

#include "common/codepage.h"
#include "reader/document/c_numbers.h"

namespace pagrin {

DocumentName ParseDocumentFileName(const std::string& path) {
  std::string name = path;
  if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos) {
    name.erase(0, slash + 1);
  }
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);

  const std::string gbk = kxw::ToGbk(name);
  DocumentName result{name, "", ""};
  const std::size_t p = gbk.find('-');
  // At least one name byte must precede the four digits before the "-".
  if (p == std::string::npos || p <= 4) return result;
  if (AtoI(std::string_view(gbk).substr(p - 4, 4)) <= 2005) return result;
  result.bn = kxw::FromGbk(gbk.substr(0, p - 4));
  result.bd = kxw::FromGbk(gbk.substr(p - 4, 10));
  // A name with no bytes beyond the date gives an empty id rather than an out-of-range substr.
  result.bi = gbk.size() > p + 6 ? kxw::FromGbk(gbk.substr(p + 6)) : std::string();
  return result;
}

}  // namespace pagrin
