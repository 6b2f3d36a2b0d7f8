// Whether a downloaded page file holds what its name says: a server that answers a document
// link with a web page (a login page, an error page) gives a file the reader cannot show.
#pragma once

#include <string>

namespace fetchwell {

// True when the file at `path` begins as a file of its name's extension does: ".pdf" with
// "%PDF" (within its first 1,024 bytes, as PDF readers accept), ".jpg" and ".jpeg" with the
// bytes FF D8. Files of other extensions are taken as they are; a file that cannot be read is
// not of its type.
bool HoldsContentOfItsType(const std::string& path);

}  // namespace fetchwell
