// Addresses that the client opens in the desktop's browser (a notice's address, the portal's
// links): only http and https addresses with a host are opened, by the desktop's opener
// (outside_open.h: when no browser opens it, the user is told); anything else (files, programs,
// other schemes, broken addresses) is ignored.
#pragma once

#include <string>

namespace harrowen {

// True for an http or https address with a host (blanks around it do not count).
bool IsWebAddress(const std::string& address);
// Opens a web address in the desktop's browser; false, and nothing opened, for anything else.
// True says the address was handed to the desktop; whether a browser took it comes later.
bool OpenWebAddress(const std::string& address);

}  // namespace harrowen
