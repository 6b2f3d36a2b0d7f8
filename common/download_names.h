// What the control lets through to the engines: http, https and ftp URLs only (web seeds:
// http and https), and target file names that are one plain name inside the folder they are
// meant for.
#pragma once

#include <string>
#include <string_view>

namespace kxw {

// True for a URL that starts with "http://", "https://" or "ftp://" (scheme in any letter
// case) and names a host: what the HTTP engine downloads.
bool IsDownloadUrl(std::string_view url);

// True for such a URL of http or https: what the BitTorrent engine takes as a web seed and
// what a web page download fetches.
bool IsHttpUrl(std::string_view url);

// The address as the engines send it: blanks around it dropped, blanks inside it
// percent-encoded. Hosts hand addresses over as their users typed or pasted them.
std::string TidyUrl(std::string_view url);

// True when the text names a URL of some scheme ("scheme://...") rather than a local path.
bool LooksLikeUrl(std::string_view text);

// The name made one plain file-name component: "/", "\" and control characters become "_",
// surrounding blanks go, and it is cut to at most 255 bytes on a character boundary.
// Empty when nothing usable is left ("", ".", "..").
std::string SanitiseFileName(std::string_view name);

}  // namespace kxw
