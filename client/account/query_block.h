// The query block (LinePar): key=value pairs joined by "&" that channel pages, the links and
// the pop-up poll carry: add1, add2, add3 (location values), usid, then r1, r2, r3 (account
// fields). Every value is percent-encoded, so that no value can add or change a pair.
#pragma once

#include <string>

namespace harrowen {

// Keeps everything before the first "&r1=" and appends the account fields again.
std::string RebuildQueryBlock(const std::string& block, const std::string& r1,
                              const std::string& r2, const std::string& r3);

}  // namespace harrowen
