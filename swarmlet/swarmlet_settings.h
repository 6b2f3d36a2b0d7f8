// The control's settings: the values it hands the engines, read from "Swarmlet.ini" beside
// the control's library, section "MAIN". A missing file or key keeps the built-in value.
//
//   Identifier=<text>        names this client to BitTorrent peers (InitP2P may replace it)
//   Referer=<url>            the referring address of HTTP tasks
//   UserAgent=<text>         the user agent of trackers and web seeds
//   NetworkDiscovery=0       never starts DHT, local peer discovery, UPnP or NAT-PMP
//   ListenAddress=<ipv4>     where the BitTorrent engine listens ("0.0.0.0": everywhere)
//
// The environment variable KXW_NO_DISCOVERY=1 also turns network discovery off.
#pragma once

#include <string>

#include "platform/bt/engine.h"
#include "platform/httpftp/engine.h"

namespace swarmlet {

inline constexpr const char* kSettingsFileName = "Swarmlet.ini";
inline constexpr const char* kSettingsSection = "MAIN";

struct SwarmletSettings {
  std::string identifier = bt::kDefaultIdentifier;
  std::string referer = httpftp::kDefaultReferer;
  std::string user_agent = "qzv_down";
  bool network_discovery = true;
  std::string listen_address = "0.0.0.0";
};

// The settings of `ini_file`, with the built-in values for what it lacks.
SwarmletSettings LoadSwarmletSettings(const std::string& ini_file);

// "<folder of the library holding this code>/Swarmlet.ini".
std::string SettingsFileBesideLibrary();

// What the BitTorrent engine is told: discovery only when both the settings and the
// environment allow it.
bt::EngineSettings BtEngineSettings(const SwarmletSettings& settings);

}  // namespace swarmlet
