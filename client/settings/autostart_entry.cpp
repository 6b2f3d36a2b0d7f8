#include "client/settings/autostart_entry.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "common/profile.h"

namespace harrowen {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The program as one argument of an Exec line: in double quotes with """, "`", "$" and "\"
// escaped by "\", "%" doubled, then every "\" doubled as the value's own escape asks.
std::string ExecArgument(std::string_view program) {
  std::string quoted = "\"";
  for (const char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

}  // namespace

std::string UserAutostartFolder() {
  const std::string config = Environment("XDG_CONFIG_HOME");
  if (!config.empty() && config.front() == '/') return config + "/autostart";
  return Environment("HOME") + "/.config/autostart";
}

std::string AllUsersAutostartFolder() {
  std::string dirs = Environment("XDG_CONFIG_DIRS");
  dirs = dirs.substr(0, dirs.find(':'));
  if (dirs.empty() || dirs.front() != '/') dirs = "/etc/xdg";
  return dirs + "/autostart";
}

bool CreateAutostartEntry(const std::string& folder, const std::string& program) {
  if (program.empty() || program.find_first_of("\r\n") != std::string::npos) return false;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Tessaly\n"
      "Comment=Tessaly\n"
      "Exec=" +
      ExecArgument(program) +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  return kxw::ReplaceFileBytes(folder + "/" + kAutostartFileName, text);
}

bool DeleteAutostartEntry(const std::string& folder) {
  std::error_code error;
  std::filesystem::remove(folder + "/" + kAutostartFileName, error);
  return !std::filesystem::exists(folder + "/" + kAutostartFileName, error);
}

}  // namespace harrowen
