// The two sounds that the desktop's browsers play on a click (navigating, and selecting an
// item): the program silences them at its first show and writes the values it found back at
// exit. They are the default values of two keys of the user's part of the registry store.
// While they are silenced, the program's own note (kSilencedSoundsKey) keeps the originals, so
// that a session that ended without its exit (killed) never makes the next start take the
// values it emptied for the user's. Registry failures are traced and otherwise ignored.
#pragma once

#include <array>
#include <string>

namespace harrowen {

inline constexpr char kNavigatingSoundKey[] =
    "AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.current";
inline constexpr char kSelectSoundKey[] = "AppEvents\\Schemes\\Apps\\.Default\\CCSelect\\.current";
// The note of the sounds as they were before the program silenced them; its values by name.
inline constexpr char kSilencedSoundsKey[] = "Software\\KXWSoft\\SilencedSounds";
inline constexpr char kNavigatingNote[] = "Navigating";
inline constexpr char kSelectNote[] = "CCSelect";

class ClickSounds {
 public:
  // Reads the navigating sound into SavedSounds 0 and 1 and the selecting sound into 2 (an
  // empty one that the note of an earlier session holds is read from the note).
  void SaveClickSounds();
  // Writes the saved values (restore; the note goes once they are back) or, after the note,
  // empty values into the two keys.
  void SetClickSounds(bool restore);

  std::array<std::string, 3> SavedSounds;
};

}  // namespace harrowen
