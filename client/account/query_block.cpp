/*
 * Replaces a query block's account part: keeps the text before the first "&r1=" and appends r1, r2
 * and r3, each percent-encoded.
 */
#include "client/account/query_block.h"

#include "platform/http/query_value.h"

namespace harrowen {
namespace {

std::string AccountPart(const std::string& r1, const std::string& r2, const std::string& r3) {
  return "&r1=" + http::EncodeQueryValue(r1) + "&r2=" + http::EncodeQueryValue(r2) +
         "&r3=" + http::EncodeQueryValue(r3);
}

}  // namespace

std::string RebuildQueryBlock(const std::string& block, const std::string& r1,
                              const std::string& r2, const std::string& r3) {
  // Without "&r1=", find returns npos, so the whole block is kept.
  return block.substr(0, block.find("&r1=")) + AccountPart(r1, r2, r3);
}

}  // namespace harrowen
