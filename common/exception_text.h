// What a caught exception says, for traces of failures that are handled and not passed on.
#pragma once

#include <string>

namespace kxw {

// The what() of the exception being handled, or "unknown exception" when it is not a
// std::exception. Call only inside a catch block.
std::string CurrentExceptionText();

}  // namespace kxw
