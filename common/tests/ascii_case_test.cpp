#include "common/ascii_case.h"

#include <gtest/gtest.h>

namespace kxw {
namespace {

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  // "\xC4\xE3" is a GBK character and "\xC3\x89" UTF-8 for a capital E with acute: neither folds.
  const std::string mixed = "Ab-9_Z\xC4\xE3\xC3\x89z";
  EXPECT_EQ(ToAsciiLower(mixed), "ab-9_z\xC4\xE3\xC3\x89z");
  EXPECT_EQ(ToAsciiUpper(mixed), "AB-9_Z\xC4\xE3\xC3\x89Z");
  EXPECT_TRUE(EqualsIgnoringAsciiCase("Section\xC4\xE3", "sECTION\xC4\xE3"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\x89", "\xC3\xA9"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("abc", "abcd"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
}

}  // namespace
}  // namespace kxw
