// The libtorrent settings of the BitTorrent engine: those a session starts with, and those
// the engine's caller chooses (user agent, encryption, proxy, DHT), which are applied at
// once and again at every start.
#pragma once

#include <libtorrent/settings_pack.hpp>

#include <cstdint>
#include <string>

#include "platform/bt/engine.h"

namespace bt {

// Seconds before a peer whose connection closed may be called again (times its failures).
inline constexpr int kReconnectSeconds = 1;

struct ChosenSettings {
  std::string user_agent;  // empty: libtorrent's own
  int encryption_policy = 1;
  bool prefer_full_encryption = false;
  ProxySettings proxy;
  bool dht = false;
};

// Listening, identity, discovery and the fixed behaviour of every session.
libtorrent::settings_pack StartSettings(const EngineSettings& engine, std::uint16_t listen_port,
                                        const std::string& identifier);

// The session's tick: libtorrent's default while it has torrents, and half as often while it
// has none (an idle session wakes only for it).
void PutTick(libtorrent::settings_pack& pack, bool has_torrents);

// Writes the chosen settings into `pack`; DHT only when the engine allows discovery.
void PutChosen(libtorrent::settings_pack& pack, const ChosenSettings& chosen,
               const EngineSettings& engine);

}  // namespace bt
