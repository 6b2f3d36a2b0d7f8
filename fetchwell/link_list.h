// The links of a page that the control lists for one file type, one row each.
#pragma once

#include <string>
#include <vector>

#include "fetchwell/page_records.h"

namespace fetchwell {

inline constexpr std::size_t kMaxListedLinks = 1000;

// One listed link (a row of the link grid).
struct LinkRow {
  std::string fileName;   // column 1
  std::string extension;  // column 2: the file type's extension as configured
  std::string text;       // column 3
  std::string link;       // column 4
  bool ticked = true;     // the row's check box
};

// A name taken from an address with its percent escapes decoded: as UTF-8 when the bytes are
// UTF-8, else as GBK (the code page of the pages the control serves); left as it stands when
// they are neither.
std::string DecodeUrlName(const std::string& name);
// The text after the link's last "/", cut before its first "?", decoded (DecodeUrlName);
// empty when there is none.
std::string GetUrlFileName(const std::string& link);
// The extension of a file name, from its last "." with the dot; empty without a ".".
std::string FileExtension(const std::string& fileName);
// The text without leading and trailing blanks and control characters.
std::string TrimControl(const std::string& text);

// The rows for `extension`: the http(s) links of the list whose file name ends in it (any
// letter case), each link once (compared ignoring case), in list order, at most 1,000.
// A row's text is the link's text trimmed, or its file name when that is empty.
std::vector<LinkRow> ListLinks(const LinkList& list, const std::string& extension);

}  // namespace fetchwell
