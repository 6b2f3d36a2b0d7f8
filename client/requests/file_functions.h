// The main window's file functions that the pop-up poll, the links panel and the library
// share: reading a whole text file, the size of a file, and posting a file's lines.
#pragma once

#include <functional>
#include <string>

#include "client/requests/service_requests.h"

namespace harrowen {

// The whole file as one text (its bytes); each block of 10,000 bytes counts up to its first
// zero byte. Empty when the file cannot be opened; on a read error, what was read so far.
std::string ReadTextFile(const std::string& path);

// The file's size in bytes less one; 0 when it does not exist or cannot be opened.
double GetFileSize(const std::string& path);

// Creates or empties the file and writes the text's bytes; false (and traced) when it cannot.
[[nodiscard]] bool WriteTextFile(const std::string& text, const std::string& path);

// The lines of a text (split at CR LF, CR or LF), each followed by CR LF: the body that a
// file's lines make when posted.
std::string LinesAsBody(const std::string& text);

// Posts the lines of `file` to `address` and, once the service has answered, saves the reply's
// body as `replyFile` when it is not empty (created or overwritten) and hands `done` true. A
// file that cannot be read sends nothing and counts as done (an empty reply is saved). False,
// with no reply file written and the cause (FailureCause), when the post fails. `done` runs
// later, from the event loop.
[[nodiscard]] ServiceCall PostFileForm(
    const std::string& file, const std::string& address, const std::string& replyFile,
    std::function<void(bool posted, const std::string& cause)> done);

}  // namespace harrowen
