/*
 * Reads the control's settings from an INI file and turns them into the BitTorrent engine's
 * settings. Each key in section kSettingsSection replaces one built-in value of SwarmletSettings.
 * BtEngineSettings then combines NetworkDiscovery with the environment check.
 */
#include "swarmlet/swarmlet_settings.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "common/profile.h"
#include "platform/com/com.h"

namespace swarmlet {

namespace {

bool DiscoveryOffInEnvironment() {
  const char* value = std::getenv("KXW_NO_DISCOVERY");
  // Only the exact text "1" turns discovery off; "true" or " 1" leave it on.
  return value && std::string_view(value) == "1";
}

}  // namespace

SwarmletSettings LoadSwarmletSettings(const std::string& ini_file) {
  SwarmletSettings settings;
  auto read = [&](const char* key, std::string& value) {
    // The current built-in value goes in as the default, so a missing key leaves it unchanged.
    value = kxw::ReadProfileString(ini_file, kSettingsSection, key, value);
  };
  read("Identifier", settings.identifier);
  read("Referer", settings.referer);
  read("UserAgent", settings.user_agent);
  read("ListenAddress", settings.listen_address);
  settings.network_discovery =
      kxw::ReadProfileInt(ini_file, kSettingsSection, "NetworkDiscovery", 1) != 0;
  return settings;
}

std::string SettingsFileBesideLibrary() {
  const std::filesystem::path library =
      com::ModulePath(reinterpret_cast<const void*>(&SettingsFileBesideLibrary));
  return (library.parent_path() / kSettingsFileName).string();
}

bt::EngineSettings BtEngineSettings(const SwarmletSettings& settings) {
  bt::EngineSettings engine;
  engine.network_discovery = settings.network_discovery && !DiscoveryOffInEnvironment();
  engine.listen_address = settings.listen_address;
  return engine;
}

}  // namespace swarmlet
