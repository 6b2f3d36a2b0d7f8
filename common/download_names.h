// What may reach the download engines: http and https URLs only, and target file
// names that are one plain name inside the folder they are meant for.
#pragma once

#include <string>
#include <string_view>

namespace kxw {

// True for a URL that starts with "http://" or "https://" (scheme in any letter case) and
// names a host.
bool IsHttpUrl(std::string_view url);

// True when the text names a URL of some scheme ("scheme://...") rather than a local path.
bool LooksLikeUrl(std::string_view text);

// The name made one plain file-name component: "/", "\" and control characters become "_",
// surrounding blanks go, and it is cut to at most 255 bytes on a character boundary.
// Empty when nothing usable is left ("", ".", "..").
std::string SanitiseFileName(std::string_view name);

}  // namespace kxw
