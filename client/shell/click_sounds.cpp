#include "client/shell/click_sounds.h"

#include <QLoggingCategory>

#include "client/shell/shell_log.h"
#include "platform/win/registry.h"

namespace harrowen {
namespace {

using win::Hive;
using win::Registry;

// The sound of `key` before the program silenced it: its value now, unless the program's own
// note says that a session which silenced it ended without giving it back (it was killed) and
// it is still empty.
std::string OriginalSound(const char* key, const char* noteName) {
  const std::string now = Registry::ReadText(Hive::CurrentUser, key, "").value_or("");
  if (!now.empty()) return now;
  return Registry::ReadText(Hive::CurrentUser, kSilencedSoundsKey, noteName).value_or("");
}

void Write(const char* key, const char* name, const std::string& value) {
  if (!Registry::WriteText(Hive::CurrentUser, key, name, value))
    qCDebug(lcShell, "the sound value %s\\%s was not written", key, name);
}

}  // namespace

void ClickSounds::SaveClickSounds() {
  SavedSounds[0] = SavedSounds[1] = OriginalSound(kNavigatingSoundKey, kNavigatingNote);
  SavedSounds[2] = OriginalSound(kSelectSoundKey, kSelectNote);
}

void ClickSounds::SetClickSounds(bool restore) {
  if (restore) {
    Write(kNavigatingSoundKey, "", SavedSounds[0]);
    Write(kSelectSoundKey, "", SavedSounds[2]);
    if (Registry::ReadText(Hive::CurrentUser, kNavigatingSoundKey, "") == SavedSounds[0] &&
        Registry::ReadText(Hive::CurrentUser, kSelectSoundKey, "") == SavedSounds[2] &&
        !Registry::DeleteKey(Hive::CurrentUser, kSilencedSoundsKey))
      qCDebug(lcShell, "the note of the silenced sounds was not removed");
    return;
  }
  // The note first: whatever ends the program from here on, the next start finds the originals.
  Write(kSilencedSoundsKey, kNavigatingNote, SavedSounds[0]);
  Write(kSilencedSoundsKey, kSelectNote, SavedSounds[2]);
  Write(kNavigatingSoundKey, "", "");
  Write(kSelectSoundKey, "", "");
}

}  // namespace harrowen
