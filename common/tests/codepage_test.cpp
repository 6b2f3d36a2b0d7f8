#include "common/codepage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kxw {
namespace {

TEST(CodePage, RoundTripsChineseAndAscii) {
  const std::string text = "晨报 2011-02-13 提取第3页失败!";
  std::string gbk = ToGbk(text);
  EXPECT_EQ(gbk.substr(0, 4), "\xB3\xBF\xB1\xA8");  // 晨报 in GBK
  EXPECT_EQ(FromGbk(gbk), text);
}

TEST(CodePage, UnrepresentableAndMalformedBecomeQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"a\xF0\x9F\x98\x80"
       "b",
       "a?b"},            // an emoji has no GBK form
      {"x\xFFy", "x?y"},  // a stray byte is not UTF-8
      {"\xE6\x99", "?"},  // a sequence cut off at the end
  };
  for (const auto& c : cases) EXPECT_EQ(ToGbk(c.utf8), c.gbk) << c.utf8;
  EXPECT_EQ(FromGbk("a\x81"), "a?");  // a lead byte without its trail byte
  EXPECT_EQ(FromGbk("\xFFz"), "?z");  // 0xFF is no GBK byte
  EXPECT_EQ(FromGbk("\x80"), "€");    // as code page 936 has it
}

TEST(CodePage, CutsOnCharacterBoundaries) {
  std::string gbk = ToGbk("ab晨报");  // 2 + 4 bytes
  EXPECT_EQ(CutGbk(gbk, 6), gbk);
  EXPECT_EQ(CutGbk(gbk, 5), gbk.substr(0, 4));
  EXPECT_EQ(CutGbk(gbk, 3), "ab");
  EXPECT_EQ(CutGbk(gbk, 0), "");
}

TEST(CodePage, TextFieldsAreZeroFilledAndCut) {
  char field[6];
  std::memset(field, 'x', sizeof field);
  StoreTextField(field, sizeof field, "ab晨报");
  // 5 bytes of room: "ab" and one double-byte character, then zeros.
  EXPECT_EQ(std::string(field, 6), ToGbk("ab晨") + std::string(2, '\0'));
  EXPECT_EQ(LoadTextField(field, sizeof field), "ab晨");

  char full[3] = {'a', 'b', 'c'};  // no terminating zero: the whole field is the text
  EXPECT_EQ(LoadTextField(full, sizeof full), "abc");
}

}  // namespace
}  // namespace kxw
