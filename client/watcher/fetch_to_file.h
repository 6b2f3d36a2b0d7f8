// Fetching an address of the service into a file with the main window's HTTP client (the
// guide files that the new-issue watcher opens). Blocks the main thread for the request.
#pragma once

#include <string>

namespace harrowen {

// The text that the service's error pages hold.
inline constexpr char kServiceErrorText[] = "请尝试以下操作";

// Fetches `url` (http or https) and stores the reply's bytes as `file` (created or emptied).
// False, with the file untouched, when the fetch fails, the reply is blank or holds the
// service's error text; false when the file cannot be written.
bool FetchToFile(const std::string& url, const std::string& file);

}  // namespace harrowen
