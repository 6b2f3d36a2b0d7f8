/*
 * Checks that EncodeQueryValue leaves unreserved characters as they are and percent-encodes
 * everything else, so a value cannot add keys to a query.
 */
#include "platform/http/query_value.h"

#include <gtest/gtest.h>

namespace {

TEST(QueryValueTest, KeepsEveryValueInsideItsOwnKey) {
  struct Case {
    const char* value;
    const char* encoded;
  } cases[] = {
      {"", ""},
      {"abc-XYZ_09.~", "abc-XYZ_09.~"},
      {"a&UserID=x", "a%26UserID%3Dx"},
      {"my disk #1%", "my%20disk%20%231%25"},
      {"广东", "%B9%E3%B6%AB"},
      {"a\r\nb+", "a%0D%0Ab%2B"},
  };
  // Each of "&", "=", space, "#", "%", CR, LF and "+" becomes %XX, and multi-byte text gets one
  // %XX per byte.
  for (const Case& c : cases) EXPECT_EQ(http::EncodeQueryValue(c.value), c.encoded) << c.value;
}

}  // namespace
