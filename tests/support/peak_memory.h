// The peak resident memory of the test process, for tests that check that a large input is not
// held whole.
#pragma once

#include <fstream>
#include <string>

namespace kxw::test {

// The process' peak resident memory (VmHWM) in MiB since the last ResetPeakMemory.
inline double PeakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0.0;
}

// Starts the peak again from the memory in use now.
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace kxw::test
