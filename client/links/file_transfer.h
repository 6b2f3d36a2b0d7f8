// The main window's two general file functions: saving a text as a file, and downloading an
// address into a file. Main thread; the download runs beside the event loop
// (service_requests.h).
#pragma once

#include <functional>
#include <string>

#include "client/requests/service_requests.h"

namespace harrowen {

// Writes the text's bytes as the file `path` (created, or replaced whole). The bytes go to a
// new file beside it that then takes the path, so a failed write leaves the old file as it was.
// False when any step fails.
[[nodiscard]] bool SaveTextFile(const std::string& path, const std::string& text);

// GETs `address` and, when the service answered with success and the reply (as UTF-8) is
// neither empty after trimming nor the browser's error page, saves it as `path` in GBK and
// hands `done` true; false, with the file untouched and the cause for the traces, otherwise
// (also for a reply past the text reply limit). `done` runs later, from the event loop.
[[nodiscard]] ServiceCall DownloadToFile(
    const std::string& address, const std::string& path,
    std::function<void(bool saved, const std::string& cause)> done);

}  // namespace harrowen
