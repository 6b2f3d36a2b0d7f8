/*
 * Reopens the trace file in append mode on each call, so lines from every call and process pile
 * up.
 */
#include "reader/app/open_trace.h"

#include <cstdlib>
#include <fstream>

namespace pagrin {

void TraceDocumentOpenForTests(const std::string& path) {
  const char* trace = std::getenv("PAGRIN_TEST_OPEN_TRACE");
  if (!trace || !*trace) return;
  std::ofstream(trace, std::ios::app | std::ios::binary) << path << '\n';
}

}  // namespace pagrin
