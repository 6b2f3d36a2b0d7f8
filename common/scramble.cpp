#include "common/scramble.h"

#include <algorithm>
#include <cstring>

namespace kxw {

// Written as a plain branch-free loop over signed bytes so that the compiler turns it into
// vector instructions; the pack writer and the reader push whole pages through it.
__attribute__((optimize("O3"))) void ScrambleInto(const void* source, void* target,
                                                  std::size_t length, int parameter) {
  const auto* in = static_cast<const std::int8_t*>(source);
  auto* out = static_cast<std::int8_t*>(target);
  if (parameter <= 21) {
    if (in != out && length > 0) std::memmove(out, in, length);
    return;
  }
  // c < P for a signed byte is c <= min(P, 128) - 1; the byte -128 maps to itself anyway.
  const std::int8_t upper = static_cast<std::int8_t>(std::min(parameter, 128) - 1);
  const std::int8_t lower = static_cast<std::int8_t>(-upper);
  for (std::size_t i = 0; i < length; ++i) {
    const std::int8_t c = in[i];
    const bool flip = (c > 20 && c <= upper) | (c < -20 && c >= lower);
    out[i] = flip ? static_cast<std::int8_t>(-c) : c;
  }
}

std::vector<std::uint8_t> ScrambleBytes(const void* source, std::size_t length, int parameter) {
  std::vector<std::uint8_t> result(length);
  ScrambleInto(source, result.data(), length, parameter);
  return result;
}

}  // namespace kxw
