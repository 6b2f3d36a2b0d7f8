#include "common/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kxw {
namespace {

// One conversion descriptor per direction and thread; iconv descriptors carry shift state
// and must not be shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`; every input sequence that cannot be converted is skipped by
  // `skipBad(rest)` bytes and replaced by "?".
  template <class SkipBad>
  std::string Convert(std::string_view in, SkipBad skipBad) {
    std::string out;
    out.reserve(in.size() * 3 / 2 + 8);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, dst - buffer);
      if (rc != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ (not representable or malformed) or EINVAL (cut-off sequence at the end).
      size_t skip =
          errno == EINVAL ? srcLeft : std::min(srcLeft, skipBad(std::string_view(src, srcLeft)));
      src += skip;
      srcLeft -= skip;
      out.push_back('?');
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence that starts the text (1 for a stray byte).
size_t Utf8SequenceLength(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (n > s.size()) return 1;
  for (size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Length of the GBK character that starts the text (1 for a stray byte).
size_t GbkSequenceLength(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (IsGbkLeadByte(c) && s.size() >= 2) {
    unsigned char t = static_cast<unsigned char>(s[1]);
    if (t >= 0x40 && t <= 0xFE && t != 0x7F) return 2;
  }
  return 1;
}

}  // namespace

std::string ToGbk(std::string_view utf8) {
  thread_local Converter converter("CP936", "UTF-8");
  return converter.Convert(utf8, Utf8SequenceLength);
}

std::string FromGbk(std::string_view gbk) {
  thread_local Converter converter("UTF-8", "CP936");
  return converter.Convert(gbk, GbkSequenceLength);
}

std::string_view CutGbk(std::string_view gbk, std::size_t maxBytes) {
  if (gbk.size() <= maxBytes) return gbk;
  size_t end = 0;
  while (end < gbk.size()) {
    size_t n = GbkSequenceLength(gbk.substr(end));
    if (end + n > maxBytes) break;
    end += n;
  }
  return gbk.substr(0, end);
}

void StoreTextField(char* field, std::size_t width, std::string_view utf8) {
  std::memset(field, 0, width);
  if (width == 0) return;
  std::string gbk = ToGbk(utf8);
  std::string_view cut = CutGbk(gbk, width - 1);
  std::memcpy(field, cut.data(), cut.size());
}

std::string_view FieldBytes(const char* field, std::size_t width) {
  const void* zero = std::memchr(field, 0, width);
  size_t length = zero ? static_cast<const char*>(zero) - field : width;
  return std::string_view(field, length);
}

std::string LoadTextField(const char* field, std::size_t width) {
  return FromGbk(FieldBytes(field, width));
}

}  // namespace kxw
