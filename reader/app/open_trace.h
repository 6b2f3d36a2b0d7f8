// Test hook: when PAGRIN_TEST_OPEN_TRACE names a file, every path handed to the document's
// open operation is appended to it, one per line, so that tests of whole reader processes
// can see what arrived. Does nothing otherwise.
#pragma once

#include <string>

namespace pagrin {

void TraceDocumentOpenForTests(const std::string& path);

}  // namespace pagrin
