/*
 * Holds the file helpers that the poll code shares, plus posting a file's lines. PostFileForm
 * reads the whole file, turns it into CR LF lines with LinesAsBody, posts them through PostText
 * and saves a successful reply with SaveReply. An unreadable file is answered through AnswerLater
 * instead.
 */
#include "client/requests/file_functions.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "client/requests/requests_log.h"

namespace harrowen {
namespace {

// Unlike ReadTextFile, this keeps every byte, zero bytes included, and reports a failed open or
// read as no value instead of as empty text.
std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text;
  char block[10000];
  for (;;) {
    in.read(block, sizeof block);
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    const std::string_view read(block, size_t(got));
    // Each block is cut at its own first zero byte, and reading then continues with the next
    // block.
    text.append(read.substr(0, read.find('\0')));
    // A short block means end of file or a read error, so the loop stops there.
    if (got < std::streamsize(sizeof block)) break;
  }
  return text;
}

double GetFileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return 0;
  const auto size = in.tellg();
  // For a 10-byte file the result is 9, and a failed tellg gives 0.
  return size < 0 ? 0 : double(size) - 1;
}

bool WriteTextFile(const std::string& text, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) qCDebug(lcRequests) << "the file" << path.c_str() << "cannot be written";
  return bool(out);
}

std::string LinesAsBody(const std::string& text) {
  std::string body;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    // For example, "a\r\nb\n\nc" becomes "a\r\nb\r\n\r\nc\r\n": empty lines are kept, and a final
    // line break adds no extra line.
    body.append(text, start, end - start).append("\r\n");
    // A CR directly followed by LF is skipped as one break rather than two.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return body;
}

namespace {

// Saves a poll's reply; when it cannot be saved (traced), no older reply is left in its place
// to be read as this one.
void SaveReply(const std::string& text, const std::string& replyFile) {
  if (replyFile.empty() || WriteTextFile(text, replyFile)) return;
  std::error_code error;
  std::filesystem::remove(replyFile, error);
}

}  // namespace

ServiceCall PostFileForm(const std::string& file, const std::string& address,
                         const std::string& replyFile,
                         std::function<void(bool posted, const std::string& cause)> done) {
  const auto lines = ReadWhole(file);
  if (!lines) {
    // Even with nothing to post, the done callback runs later from the event loop, as it does for
    // a real post.
    return AnswerLater([replyFile, done = std::move(done)] {
      SaveReply("", replyFile);
      done(true, {});
    });
  }
  return PostText(address, LinesAsBody(*lines),
                  [replyFile, done = std::move(done)](const HttpTextResult& posted) {
                    // A failed post leaves any earlier reply file in place.
                    if (posted.ok) SaveReply(posted.body, replyFile);
                    done(posted.ok, posted.cause);
                  });
}

}  // namespace harrowen
