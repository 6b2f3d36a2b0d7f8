// The rewrite of a placeholder host: in a text, in a file and in a column of a table. Every
// occurrence is replaced, case-sensitive; all other bytes stay as they were.
//
// Files may be GBK or UTF-8: the text is searched character by character in its encoding, so
// that the trail byte of a double-byte character never starts a match. A file is rewritten
// through a temporary file beside it that is renamed over it, so it is never left half
// written; a missing or unreadable file is left alone. Plain C++; main thread.
#pragma once

#include <string>
#include <string_view>

namespace db {
class Connection;
}

namespace harrowen {

// The text with every `placeholder` replaced by `host`, and how many were replaced.
std::string ReplaceHostInText(std::string_view text, std::string_view placeholder,
                              std::string_view host, int* replaced = nullptr);

enum class RewriteResult {
  kRewritten,  // the file held the placeholder and now holds the host
  kUnchanged,  // the file holds no placeholder (it is not written)
  kMissing,    // no such file (nothing is created)
  kFailed,     // the file cannot be read or written (it stays as it was)
};
// `host` is UTF-8; it enters a file that is not UTF-8 as GBK.
RewriteResult ReplaceHostInFile(const std::string& file, std::string_view placeholder,
                                std::string_view host);

// Replaces the placeholder in `column` of every row of `table` that holds it, each row on its
// own; a row whose write fails is skipped. The number of rows written, or -1 when the table
// cannot be read. `table` and `column` are the program's own names, never outside input.
int ReplaceHostInTable(db::Connection& connection, const std::string& table,
                       const std::string& column, std::string_view placeholder,
                       std::string_view host);

}  // namespace harrowen
