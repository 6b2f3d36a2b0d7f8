// Addresses that the client opens in the desktop's browser (a notice's address, the portal's
// links): only http and https addresses with a host are opened, by the desktop's opener
// (outside_open.h: when no browser opens it, the user is told); anything else (files, programs,
// other schemes, broken addresses, addresses longer than kMaxWebAddressBytes) is not opened and
// is traced (harrowen.base), without a message.
#pragma once

#include <cstddef>
#include <string>

namespace harrowen {

// The longest address opened, encoded: no web server takes a longer request line, and a page
// could otherwise hand the desktop (and the user's message) its whole text as an address.
inline constexpr std::size_t kMaxWebAddressBytes = 8192;

// True for an http or https address with a host, not too long (blanks around it do not count).
bool IsWebAddress(const std::string& address);
// Opens a web address in the desktop's browser; false, and nothing opened, for anything else.
// True says the address was handed to the desktop; whether a browser took it comes later.
bool OpenWebAddress(const std::string& address);

}  // namespace harrowen
