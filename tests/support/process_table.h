// Test help: the processes of the machine as /proc shows them, to find the children that a
// program under test started. Header only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kxw::test {

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  std::string name;  // the program's name as the kernel keeps it (15 characters at most)
};

inline std::vector<ProcessEntry> ProcessTable() {
  std::vector<ProcessEntry> table;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    ProcessEntry process;
    rest >> state >> process.parent;
    process.pid = static_cast<pid_t>(std::stoi(line.substr(0, open)));
    process.name = line.substr(open + 1, close - open - 1);
    table.push_back(process);
  }
  return table;
}

// The arguments of process `pid`, its program first.
inline std::vector<std::string> CommandLineOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
  return args;
}

}  // namespace kxw::test
