// Running and opening files as the system's shell would.
#pragma once

#include <string>
#include <vector>

namespace win {

// Runs or opens `file` (blanks around it are ignored): an executable file is started with
// `args`; another file opens with the program that the file-type table names for its
// extension (`args` are then not used); a file of no known type, a folder or an address
// ("scheme://..." or "mailto:...") goes to the desktop's opener (xdg-open). With `wait` the
// call blocks until the started process has ended. Nothing happens for an empty or missing
// file. True when a process was started.
bool RunFile(const std::string& file, const std::vector<std::string>& args, bool wait);

// Opens the document `file` with the program that the file-type table names for its
// extension, else with the desktop's opener; the file itself is never started as a program,
// whatever its mode. With `wait` the call blocks until the started process has ended. True
// when a process was started.
bool OpenDocument(const std::string& file, bool wait = false);

// The path in the form that holds no blank. Linux keeps no second, blank-free name for a
// folder and every program here is started with an argument vector, so a path is its own
// short form and comes back unchanged.
std::string ShortPath(const std::string& path);

}  // namespace win
