// Starting the client with the desktop session: an XDG autostart entry "Tessaly.desktop" in
// the user's autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart), or in
// the all-users folder (the first of $XDG_CONFIG_DIRS, else /etc/xdg, + "/autostart").
#pragma once

#include <string>

namespace harrowen {

inline constexpr char kAutostartFileName[] = "Tessaly.desktop";

std::string UserAutostartFolder();
std::string AllUsersAutostartFolder();

// Writes the entry that starts `program` (an absolute path), creating the folder. False when
// it cannot be written.
[[nodiscard]] bool CreateAutostartEntry(const std::string& folder, const std::string& program);
// Removes the entry; true when none is left.
[[nodiscard]] bool DeleteAutostartEntry(const std::string& folder);

}  // namespace harrowen
