/*
 * Percent-encodes one query value after converting it to GBK, and keeps only the unreserved ASCII
 * bytes as they are.
 */
#include "platform/http/query_value.h"

#include "common/codepage.h"

namespace http {

std::string EncodeQueryValue(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : kxw::ToGbk(utf8)) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                       byte == '~';
    if (plain) {
      out += c;
    } else {
      // High nibble, then low: "&" (0x26) becomes "%26", and each GBK byte of a Chinese character
      // gets its own "%XX".
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace http
