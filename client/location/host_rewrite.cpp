/*
 * Replaces a placeholder host with a real one in a text, in a file and in one column of a database
 * table. ReplaceHostInText does the scanning: IsUtf8 decides once how the text is encoded, and
 * CharLength then moves through it one whole character at a time, so a match can only begin where
 * a character begins. ReplaceHostInFile reads the whole file and, when the file is not UTF-8,
 * converts the host to GBK. It writes the file only if at least one occurrence was replaced, and
 * then only through WriteReplacing. ReplaceHostInTable runs the same text replacement on each
 * row's value and updates each changed row by its rowid.
 */
#include "client/location/host_rewrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "common/codepage.h"
#include "platform/db/database.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

// Whether the text is well-formed UTF-8 (then every byte below 0x80 is a character of its own).
bool IsUtf8(std::string_view text) {
  // Every byte below 0x80 is one character, a lead byte in 0xC2-0xF4 announces 1 to 3 trail bytes,
  // and any other lead byte means the text is not UTF-8. Empty or pure-ASCII text therefore counts
  // as UTF-8.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    int trail = 0;
    if (c < 0x80)
      trail = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      trail = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      trail = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      trail = 3;
    else
      return false;
    // The last trail byte must lie inside the text: for "\xE4\xB8\xAD", i=0 and trail=2, and 2 <
    // 3, so the check passes.
    if (i + trail >= text.size()) return false;
    for (int k = 1; k <= trail; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += 1 + trail;
  }
  return true;
}

// The length of the character at `i`: in GBK a lead byte (0x81-0xFE) followed by a byte
// takes two.
std::size_t CharLength(std::string_view text, std::size_t i, bool utf8) {
  const auto c = static_cast<unsigned char>(text[i]);
  // In UTF-8 mode the scan steps one byte at a time, which works because a byte below 0x80 never
  // occurs inside a multi-byte sequence. In GBK, a lead byte sitting in the last position is taken
  // as a single byte.
  if (utf8 || c < 0x81 || c == 0xFF || i + 1 >= text.size()) return 1;
  return 2;
}

std::optional<std::string> ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() tells a read error apart from the normal end of file that the iterators stop at.
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Writes `bytes` to a new file beside `file` with its permissions, then renames it over it.
bool WriteReplacing(const std::string& file, const std::string& bytes) {
  struct stat info {};
  // The new file keeps the old file's permission bits, or gets 0644 when stat fails.
  const mode_t mode = ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
  const std::string temporary = file + ".kxwtmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // Each step sits to the left of `&& ok`, so the stream is still flushed, synced and closed after
  // an earlier step has failed.
  ok = std::fflush(out) == 0 && ok;
  ok = ::fsync(fileno(out)) == 0 && ok;
  ok = std::fclose(out) == 0 && ok;
  ok = ok && ::chmod(temporary.c_str(), mode) == 0;
  // rename replaces the target in a single step, so readers see either the old bytes or all of the
  // new ones.
  ok = ok && std::rename(temporary.c_str(), file.c_str()) == 0;
  // On any failure the temporary file is deleted, so nothing is left beside the original.
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace

std::string ReplaceHostInText(std::string_view text, std::string_view placeholder,
                              std::string_view host, int* replaced) {
  int count = 0;
  std::string result;
  // An empty placeholder would match at every position without advancing `i`, and the loop would
  // never end.
  if (placeholder.empty()) {
    if (replaced) *replaced = 0;
    return std::string(text);
  }
  const bool utf8 = IsUtf8(text);
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // compare reports no match when fewer than placeholder.size() bytes remain. A GBK trail byte
    // can be an ASCII letter, and because the scan steps by CharLength, a match can never begin on
    // such a byte.
    if (text.compare(i, placeholder.size(), placeholder) == 0) {
      result += host;
      i += placeholder.size();
      ++count;
      continue;
    }
    const std::size_t length = CharLength(text, i, utf8);
    result.append(text.substr(i, length));
    i += length;
  }
  if (replaced) *replaced = count;
  return result;
}

RewriteResult ReplaceHostInFile(const std::string& file, std::string_view placeholder,
                                std::string_view host) {
  std::error_code error;
  // A filesystem error is reported as kFailed; a file that plainly does not exist is reported as
  // kMissing and is not created.
  if (!fs::exists(file, error)) return error ? RewriteResult::kFailed : RewriteResult::kMissing;
  // A directory or any other non-regular entry with that name fails without being touched.
  if (!fs::is_regular_file(file, error)) return RewriteResult::kFailed;
  const std::optional<std::string> bytes = ReadWhole(file);
  if (!bytes) return RewriteResult::kFailed;
  int replaced = 0;
  // The encoding is decided from the file's own bytes, so a file that is pure ASCII receives the
  // host unconverted.
  const std::string replacement = IsUtf8(*bytes) ? std::string(host) : kxw::ToGbk(host);
  const std::string rewritten = ReplaceHostInText(*bytes, placeholder, replacement, &replaced);
  // A file with no placeholder is never written.
  if (replaced == 0) return RewriteResult::kUnchanged;
  return WriteReplacing(file, rewritten) ? RewriteResult::kRewritten : RewriteResult::kFailed;
}

int ReplaceHostInTable(db::Connection& connection, const std::string& table,
                       const std::string& column, std::string_view placeholder,
                       std::string_view host) {
  db::Query query;
  // The rowid is given the alias kxw_rowid so that it cannot clash with a column that is itself
  // named rowid.
  if (!query.Open(connection, "SELECT rowid AS kxw_rowid, \"" + column + "\" FROM \"" + table +
                                  "\" ORDER BY rowid"))
    return -1;
  int written = 0;
  for (; !query.Eof(); query.Next()) {
    const std::string text = query.FieldText(column);
    int replaced = 0;
    const std::string rewritten = ReplaceHostInText(text, placeholder, host, &replaced);
    if (replaced == 0) continue;
    // The rowid comes back as text and is parsed again with stoll for the UPDATE.
    const auto rowid = std::stoll(query.FieldText("kxw_rowid"));
    // Only rows whose UPDATE succeeds are counted; a failed row is passed over and the loop goes
    // on.
    if (connection.Execute("UPDATE \"" + table + "\" SET \"" + column + "\" = ? WHERE rowid = ?",
                           {rewritten, std::int64_t{rowid}}))
      ++written;
  }
  return written;
}

}  // namespace harrowen
