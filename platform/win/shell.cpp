/*
 * RunFile and OpenDocument trim the name, stat it and take one of three routes: start the file
 * itself, start the command the file-type table gives for it, or hand it to xdg-open. StartProcess
 * does every start and decides whether to wait. ShortPath returns its input.
 */
#include "platform/win/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/file_types.h"
#include "platform/win/process_start.h"

namespace win {
namespace {

// Only spaces are trimmed, not tabs or newlines: "  a b " gives "a b", and a name of only spaces
// gives "".
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsAddress(const std::string& text) {
  if (text.rfind("mailto:", 0) == 0) return true;
  const std::size_t scheme = text.find("://");
  if (scheme == std::string::npos || scheme == 0) return false;
  for (std::size_t i = 0; i < scheme; ++i) {
    const char c = text[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

bool OpenOnDesktop(const std::string& target, bool wait) {
  return StartProcess("xdg-open", {target}, wait);
}

// The command's first element is the program and the rest are its arguments; an empty command
// means the table knows no type for the file.
bool OpenByType(const std::string& file, bool wait) {
  std::vector<std::string> command = OpenCommandFor(file);
  if (command.empty()) return OpenOnDesktop(file, wait);
  const std::string program = command.front();
  command.erase(command.begin());
  return StartProcess(program, command, wait);
}

}  // namespace

bool RunFile(const std::string& fileText, const std::vector<std::string>& args, bool wait) {
  const std::string file = Trimmed(fileText);
  if (file.empty()) return false;
  struct stat st;
  // A name that does not exist on disk can still be an address, and only the desktop's opener
  // handles those.
  if (stat(file.c_str(), &st) != 0) return IsAddress(file) && OpenOnDesktop(file, wait);
  if (S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) {
    // A program named without a folder is the one in the current folder, not one in PATH.
    return StartProcess(file.find('/') == std::string::npos ? "./" + file : file, args, wait);
  }
  if (S_ISREG(st.st_mode)) return OpenByType(file, wait);
  return OpenOnDesktop(file, wait);
}

bool OpenDocument(const std::string& fileText, bool wait) {
  const std::string file = Trimmed(fileText);
  struct stat st;
  if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return OpenByType(file, wait);
}

std::string ShortPath(const std::string& path) { return path; }

}  // namespace win
