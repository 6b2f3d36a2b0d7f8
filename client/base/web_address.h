// Addresses that the client opens in the desktop's browser (a notice's address, the portal's
// links): only http and https addresses with a host are opened, through the desktop's URL
// handler; anything else (files, programs, other schemes, broken addresses) is ignored.
#pragma once

#include <string>

namespace harrowen {

// True for an http or https address with a host (blanks around it do not count).
bool IsWebAddress(const std::string& address);
// Opens a web address in the desktop's browser; false, and nothing opened, for anything else.
bool OpenWebAddress(const std::string& address);

}  // namespace harrowen
