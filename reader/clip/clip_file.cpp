/*
 * Turns the file name that the control asks for into a name inside the clip folder, then writes
 * the picture there. ClipFileName removes unsafe characters, trims, drops leading dots and one
 * ".bmp" ending in any case, cuts the stem to 116 bytes and appends ".bmp". SaveClipPicture
 * creates the folder, writes a temporary file in it and renames that onto the target.
 */
#include "reader/clip/clip_file.h"

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

#include "common/ascii_case.h"
#include "reader/spreads/render_cache.h"

namespace pagrin {
namespace {

constexpr std::size_t kMaxNameBytes = 120;
constexpr char kDefaultName[] = "Cut.bmp";
constexpr char kExtension[] = ".bmp";

// Control characters, DEL, path separators and the characters reserved in Windows file names are
// removed, not replaced.
bool Unsafe(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
         c == '"' || c == '<' || c == '>' || c == '|';
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // The length runs from the first to the last non-blank, so "  a b " gives "a b"; a text of only
  // blanks has already returned empty.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// At most `bytes` bytes of UTF-8 text, never ending inside a character.
std::string CutUtf8(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool EndsWithBmp(const std::string& name) {
  const std::string_view extension = kExtension;
  return name.size() >= extension.size() &&
         kxw::EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - extension.size()),
                                      extension);
}

}  // namespace

std::string ClipFolder(const std::string& settingsFile) {
  const std::size_t slash = settingsFile.rfind('/');
  return (slash == std::string::npos ? std::string(".") : settingsFile.substr(0, slash)) + "/Clip";
}

std::string ClipFileName(const std::string& requestedPath) {
  const std::size_t slash = requestedPath.find_last_of("/\\");
  const std::string last =
      slash == std::string::npos ? requestedPath : requestedPath.substr(slash + 1);
  std::string name;
  for (char c : last)
    if (!Unsafe(static_cast<unsigned char>(c))) name += c;
  name = Trimmed(name);
  name.erase(0, name.find_first_not_of('.'));
  // Four bytes is the length of ".bmp", so the stem keeps at most 116 bytes and the name with its
  // extension fits in 120.
  std::string stem = EndsWithBmp(name) ? name.substr(0, name.size() - 4) : name;
  stem = Trimmed(CutUtf8(stem, kMaxNameBytes - 4));
  // A stem that is empty or only dots gives the default name, for example a request that ends in a
  // separator or holds only unsafe characters.
  if (stem.find_first_not_of('.') == std::string::npos) return kDefaultName;
  return stem + kExtension;
}

std::string SaveClipPicture(const QImage& picture, const std::string& folder,
                            const std::string& requestedPath) {
  if (picture.isNull() || folder.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The error-code overloads keep failures from throwing; if the folder still does not exist
  // afterwards, the save ends with nothing written.
  if (!std::filesystem::is_directory(folder, error)) return {};
  const std::string target = folder + "/" + ClipFileName(requestedPath);

  // Written under a fresh name first, then renamed over the target: a rename replaces a
  // link of the target's name instead of writing through it.
  std::random_device seed;
  const std::string temporary =
      folder + "/.clip-" + std::to_string(getpid()) + "-" + std::to_string(seed()) + ".tmp";
  if (!WriteBitmapFile(picture, temporary, DisplayBitmapBits())) {
    std::filesystem::remove(temporary, error);
    return {};
  }
  // The rename replaces an existing target of the same name; when it fails, the temporary file is
  // removed so none is left in the folder.
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return {};
  }
  return target;
}

}  // namespace pagrin
