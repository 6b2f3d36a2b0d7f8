// The pack's byte scrambler: every byte whose signed value c lies strictly between 20 and P
// in magnitude (20 < c < P or -P < c < -20) becomes -c; every other byte stays. The
// mapping is its own inverse, so the same call scrambles and unscrambles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kxw {

// A new buffer holding the scrambled bytes; the source is left unchanged.
std::vector<std::uint8_t> ScrambleBytes(const void* source, std::size_t length, int parameter);

// Scrambles `length` bytes from `source` into `target` (which may be `source` itself).
void ScrambleInto(const void* source, void* target, std::size_t length, int parameter);

}  // namespace kxw
