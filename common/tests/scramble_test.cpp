/*
 * Checks ScrambleBytes against a byte-by-byte rule for all 256 byte values and a spread of
 * parameters. It also checks that scrambling twice restores the input and pins down a few edge
 * bytes. Finally it shows that ScrambleInto, given the same buffer as source and destination,
 * gives the same bytes as the copying call.
 */
#include "common/scramble.h"

#include <gtest/gtest.h>

#include <numeric>

namespace kxw {
namespace {

std::vector<std::uint8_t> AllBytes() {
  std::vector<std::uint8_t> bytes(256);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

// The rule written out byte by byte, to compare the fast loop against.
std::uint8_t Expected(std::uint8_t byte, int p) {
  // Reading the byte as signed puts 0x80..0xFF at -128..-1, so 0xEB is -21.
  int c = static_cast<std::int8_t>(byte);
  // Both bounds are exclusive: with p 22 only 21 and -21 flip, and with p at most 21 nothing
  // flips.
  bool flip = (c > 20 && c < p) || (c < -20 && c > -p);
  // -(-128) is 128, which casts back to 0x80, so that byte never changes.
  return static_cast<std::uint8_t>(flip ? -c : c);
}

TEST(ScrambleBytes, MatchesTheRuleForEveryByteAndParameter) {
  const auto bytes = AllBytes();
  for (int p : {-5, 0, 20, 21, 22, 40, 100, 127, 128, 129, 1000}) {
    auto out = ScrambleBytes(bytes.data(), bytes.size(), p);
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(out[b], Expected(static_cast<std::uint8_t>(b), p)) << "byte " << b << " P " << p;
    }
    // Flipping a sign twice restores it, so a second pass must return the original bytes.
    EXPECT_EQ(ScrambleBytes(out.data(), out.size(), p), bytes) << "P " << p;
  }
}

TEST(ScrambleBytes, EdgeBytes) {
  const auto bytes = AllBytes();
  for (int p : {0, 21, 60, 127, 200}) {
    auto out = ScrambleBytes(bytes.data(), bytes.size(), p);
    for (int b = 0x00; b <= 0x14; ++b) EXPECT_EQ(out[b], b);
    for (int b = 0xEC; b <= 0xFF; ++b) EXPECT_EQ(out[b], b);
  }
  auto out = ScrambleBytes(bytes.data(), bytes.size(), 60);
  EXPECT_EQ(out[0x15], 0xEB);
  EXPECT_EQ(out[0xEB], 0x15);
  EXPECT_EQ(out[60], 60);        // a byte equal to P stays
  EXPECT_EQ(bytes, AllBytes());  // the source is left unchanged
  EXPECT_TRUE(ScrambleBytes(nullptr, 0, 60).empty());
}

TEST(ScrambleBytes, InPlaceEqualsCopy) {
  auto bytes = AllBytes();
  auto copy = ScrambleBytes(bytes.data(), bytes.size(), 90);
  ScrambleInto(bytes.data(), bytes.data(), bytes.size(), 90);
  EXPECT_EQ(bytes, copy);
}

}  // namespace
}  // namespace kxw
