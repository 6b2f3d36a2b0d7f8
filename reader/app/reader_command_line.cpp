/*
 * Turns the reader's arguments into a ReaderCommandLine and a path into an absolute one; flags
 * start with "/" or "-", case ignored.
 */
#include "reader/app/reader_command_line.h"

#include <filesystem>

#include "common/ascii_case.h"

namespace pagrin {

ReaderCommandLine ParseReaderCommandLine(const std::vector<std::string>& args) {
  ReaderCommandLine command;
  for (const std::string& arg : args) {
    // A lone "/" or "-" yields an empty flag and counts as a plain argument; "/PT" yields "pt".
    const std::string flag = arg.size() > 1 && (arg[0] == '/' || arg[0] == '-')
                                 ? kxw::ToAsciiLower(arg.substr(1))
                                 : std::string();
    if (flag == "p") {
      command.print = true;
    } else if (flag == "pt") {
      command.printTo = true;
    } else if (flag == "dde") {
      // started by the shell's DDE form: nothing more to do here
    } else if (command.fileName.empty()) {
      command.fileName = arg;
    } else if (command.printTo && command.printer.empty()) {
      command.printer = arg;
    } else if (command.printTo && command.driver.empty()) {
      command.driver = arg;
    } else if (command.printTo && command.port.empty()) {
      command.port = arg;
    }
  }
  return command;
}

std::string FullPath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  // When the path cannot be made absolute it comes back unchanged.
  return error ? path : full.lexically_normal().string();
}

}  // namespace pagrin
