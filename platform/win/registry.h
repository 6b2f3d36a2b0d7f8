// The registry store: keys and values as the system keeps them on Windows, held in one
// per-user file. Keys are paths of names joined by "\" and matched without regard to
// letter case; a value has a name ("" is the key's default value) and holds a text or a
// 32-bit number. Every call reads the file afresh and every change rewrites it atomically
// under a file lock, so several processes may use the store at once.
//
// The file is "$KXW_REGISTRY_FILE" when that is set, else
// "$XDG_CONFIG_HOME/kxw/registry.reg" (XDG_CONFIG_HOME defaulting to "~/.config").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

enum class Hive { LocalMachine, CurrentUser, ClassesRoot };

// "HKEY_LOCAL_MACHINE" and so on; also accepts the short forms "HKLM", "HKCU", "HKCR".
std::optional<Hive> ParseHive(std::string_view name);

class Registry {
 public:
  // Reads a text value. A missing key or value, or a number, gives nothing.
  static std::optional<std::string> ReadText(Hive hive, std::string_view key,
                                             std::string_view name = "");

  // Writes a value, creating the key and its parents. False when the store cannot be written.
  static bool WriteText(Hive hive, std::string_view key, std::string_view name,
                        std::string_view value);
  static bool WriteNumber(Hive hive, std::string_view key, std::string_view name,
                          std::uint32_t value);

  static bool KeyExists(Hive hive, std::string_view key);

  // Deletes a key with all its subkeys and values; true also when it did not exist.
  static bool DeleteKey(Hive hive, std::string_view key);
  static bool DeleteValue(Hive hive, std::string_view key, std::string_view name);

  // Where the store lives.
  static std::string FilePath();
};

}  // namespace win
