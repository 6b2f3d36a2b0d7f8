/*
 * Points the caller's named trace variable and KXW_MESSAGE_LOG at files in the test's own private
 * folder.
 */
#include "tests/support/process_test.h"

#include <stdlib.h>

namespace kxw::test {

ProcessTest::ProcessTest(const char* traceVariable, const char* traceName)
    : trace_((folder_ / traceName).string()), messages_((folder_ / "messages").string()) {
  setenv(traceVariable, trace_.c_str(), 1);
  setenv("KXW_MESSAGE_LOG", messages_.c_str(), 1);
}

}  // namespace kxw::test
