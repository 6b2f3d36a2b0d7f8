/*
 * Replaces the four characters byte by byte; all other bytes, multi-byte UTF-8 included, are
 * copied unchanged.
 */
#include "common/markup_escape.h"

namespace kxw {

std::string EscapeMarkup(std::string_view text) {
  std::string out;
  // Escaped output is at least as long as the input.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace kxw
