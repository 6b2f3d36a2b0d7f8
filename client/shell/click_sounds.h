// The two sounds that the desktop's browsers play on a click (navigating, and selecting an
// item): the program silences them at its first show and writes the values it found back at
// exit. They are the default values of two keys of the user's part of the registry store.
// Registry failures are ignored.
#pragma once

#include <array>
#include <string>

namespace harrowen {

inline constexpr char kNavigatingSoundKey[] =
    "AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.current";
inline constexpr char kSelectSoundKey[] = "AppEvents\\Schemes\\Apps\\.Default\\CCSelect\\.current";

class ClickSounds {
 public:
  // Reads the navigating sound into SavedSounds 0 and 1 and the selecting sound into 2.
  void SaveClickSounds();
  // Writes the saved values (restore) or empty values into the two keys.
  void SetClickSounds(bool restore);

  std::array<std::string, 3> SavedSounds;
};

}  // namespace harrowen
