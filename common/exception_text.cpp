/*
 * Rethrows the exception being handled and catches it again by type to read its message.
 */
#include "common/exception_text.h"

#include <exception>

namespace kxw {

std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace kxw
