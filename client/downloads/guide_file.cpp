/*
 * Reads guide files and works out the names a file-download request uses. ReadGuideFields turns
 * the first line into at least nine fields. IsPlainFileName and SavedFileName check every name
 * built from those fields, so FilesOfFileDownload and GuideCopyPath return nothing rather than a
 * name that holds a separator or "..". Dates are cut by UTF-8 characters after the GBK conversion,
 * not by bytes.
 */
#include "client/downloads/guide_file.h"

#include <filesystem>
#include <fstream>

#include "common/ascii_case.h"
#include "common/codepage.h"
#include "common/download_names.h"
#include "common/text_ops.h"

namespace harrowen {
namespace {

// Bytes up to the blank cover every C0 control character; bytes from 0x80 up are kept, so a
// multibyte character at either end is never trimmed.
bool IsBlankOrControl(unsigned char c) { return c <= ' ' || c == 0x7F; }

// The number of UTF-8 characters of `text`.
std::size_t CharCount(const std::string& text) {
  std::size_t count = 0;
  // Counts every byte that is not a continuation byte (10xxxxxx): "ab中" is 5 bytes and 3
  // characters.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// The byte offset of character `index` of `text`.
std::size_t ByteOfChar(const std::string& text, std::size_t index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // An index past the last character gives text.size().
    if (seen++ == index) return i;
  }
  return text.size();
}

}  // namespace

bool HasGuideExtension(const std::string& path) {
  // Only the last extension counts: "a.kxg.txt" is not a guide.
  return kxw::EqualsIgnoringAsciiCase(std::filesystem::path(path).extension().string(), ".kxg");
}

bool HasPackExtension(const std::string& path) {
  return kxw::ToAsciiUpper(std::filesystem::path(path).extension().string()) == kPackExtension;
}

std::string TorrentIssueFileName(const std::string& torrent) {
  // filename() then stem() drops the folder and the last extension, so "dir/NameID.KXT" gives
  // "NameID.KXW".
  return std::filesystem::path(torrent).filename().stem().string() + kPackExtension;
}

std::optional<std::vector<std::string>> ReadGuideFields(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string line;
  std::getline(file, line);
  if (file.bad()) return std::nullopt;
  // Cutting at the first CR drops a CRLF ending and anything after a lone CR.
  if (const auto end = line.find('\r'); end != std::string::npos) line.resize(end);
  std::size_t first = 0, last = line.size();
  while (first < last && IsBlankOrControl(line[first])) ++first;
  while (last > first && IsBlankOrControl(line[last - 1])) --last;
  // Trimming works on the raw GBK bytes, before the conversion.
  line = kxw::FromGbk(std::string_view(line).substr(first, last - first));
  std::vector<std::string> fields = kxw::SplitText(line, kGuideSeparator);
  if (fields.size() < 4 || fields.size() > 13) return std::nullopt;
  // Padding to nine lets callers read fields[8] and take begin()+9 without checking. Fields 10 to
  // 13 are kept as they are.
  if (fields.size() < 9) fields.resize(9);
  return fields;
}

bool IsPlainFileName(const std::string& name) {
  // ".." is refused anywhere in the name, even inside "a..b". The 255 limit counts bytes, not
  // characters.
  if (name.empty() || name.size() > 255 || name == "." || name.find("..") != std::string::npos)
    return false;
  for (unsigned char c : name)
    if (c < ' ' || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

std::optional<std::string> SavedFileName(const std::string& name) {
  if (!IsPlainFileName(name)) return std::nullopt;
  // The saved form can differ from `name`. When it comes out empty the result is nothing, so
  // callers never get an empty file name.
  std::string saved = kxw::SanitiseFileName(name);
  if (saved.empty()) return std::nullopt;
  return saved;
}

std::string UrlExtension(const std::string& url) {
  const std::string last = url.substr(url.rfind('/') == std::string::npos ? 0 : url.rfind('/') + 1);
  const auto dot = last.rfind('.');
  return dot == std::string::npos ? std::string() : last.substr(dot);
}

std::optional<FileDownloadFiles> FilesOfFileDownload(const std::string& url,
                                                     const std::string& bookName,
                                                     const std::string& bookId,
                                                     const std::string& downloadDir,
                                                     const std::string& stateFolder) {
  if (bookId.empty()) return std::nullopt;
  FileDownloadFiles files;
  const auto fileName = SavedFileName(bookName + bookId + UrlExtension(url));
  const std::string stateName = bookName + bookId + ".sta";
  if (!fileName || !IsPlainFileName(stateName) || !IsPlainFileName(bookName + bookId))
    return std::nullopt;
  files.fileName = *fileName;
  files.localFile = downloadDir + "/" + files.fileName;
  files.stateFile = stateFolder + "/" + stateName;
  files.date = IssueDateOf(bookName);
  // The date is a suffix of bookName, so cutting its byte size leaves the title. A 14-character
  // BookName gives a 4-character title; one of 10 or fewer characters is all date and leaves an
  // empty title.
  files.title = bookName.substr(0, bookName.size() - files.date.size());
  return files;
}

std::string IssueDateOf(const std::string& bookName) {
  const std::size_t chars = CharCount(bookName);
  return bookName.substr(ByteOfChar(bookName, chars > 10 ? chars - 10 : 0));
}

std::optional<std::string> GuideCopyPath(const std::string& guideFolder,
                                         const std::string& guidePath, const std::string& bookId) {
  const std::string guideName = std::filesystem::path(guidePath).filename().string();
  // BookID "123" and guide "a.kxg" give "123_a.kxg".
  const std::string name = bookId.empty() ? guideName : bookId + "_" + guideName;
  // The check runs on the joined name, so a BookID holding "/" or ".." is refused here.
  if (!IsPlainFileName(name)) return std::nullopt;
  return guideFolder + "/" + name;
}

}  // namespace harrowen
