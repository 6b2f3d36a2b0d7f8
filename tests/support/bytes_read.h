// The bytes the test process has read from files, for tests that check that a large input is
// not read whole.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace kxw::test {

// The kernel's count of the bytes this process has read so far (rchar), or -1.
inline std::int64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

}  // namespace kxw::test
