// Starting programs: always with an argument vector, never through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

// Starts `program` with `args` as its arguments (argv[1] on). A program name without "/"
// is looked up in PATH. With `wait` the call blocks until the process has ended and, when
// `exitCode` is given, stores its exit code there (-1 when it ended by a signal). Without
// `wait` the process runs on its own: it is not a child of this process, so it never needs
// to be reaped. True when the program was started.
bool StartProcess(const std::string& program, const std::vector<std::string>& args, bool wait,
                  int* exitCode = nullptr);

// The path under which `name` would be started: itself when it holds a "/", else the first
// executable file of that name in PATH; empty when there is none.
std::string FindProgram(std::string_view name);

}  // namespace win
