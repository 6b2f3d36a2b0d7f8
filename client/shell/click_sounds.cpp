#include "client/shell/click_sounds.h"

#include "platform/win/registry.h"

namespace harrowen {

void ClickSounds::SaveClickSounds() {
  using win::Hive;
  using win::Registry;
  SavedSounds[0] = SavedSounds[1] =
      Registry::ReadText(Hive::CurrentUser, kNavigatingSoundKey, "").value_or("");
  SavedSounds[2] = Registry::ReadText(Hive::CurrentUser, kSelectSoundKey, "").value_or("");
}

void ClickSounds::SetClickSounds(bool restore) {
  using win::Hive;
  using win::Registry;
  Registry::WriteText(Hive::CurrentUser, kNavigatingSoundKey, "", restore ? SavedSounds[0] : "");
  Registry::WriteText(Hive::CurrentUser, kSelectSoundKey, "", restore ? SavedSounds[2] : "");
}

}  // namespace harrowen
