#include "platform/bt/session_settings.h"

#include <libtorrent/alert.hpp>

namespace bt {

namespace lt = libtorrent;

lt::settings_pack StartSettings(const EngineSettings& engine, std::uint16_t listen_port,
                                const std::string& identifier) {
  lt::settings_pack pack;
  std::string port = std::to_string(listen_port);
  pack.set_str(lt::settings_pack::listen_interfaces, engine.listen_address == "0.0.0.0"
                                                         ? "0.0.0.0:" + port + ",[::]:" + port
                                                         : engine.listen_address + ":" + port);
  pack.set_str(lt::settings_pack::handshake_client_version, identifier);
  pack.set_int(lt::settings_pack::alert_mask,
               lt::alert_category::error | lt::alert_category::status |
                   lt::alert_category::storage | lt::alert_category::connect);
  pack.set_bool(lt::settings_pack::enable_dht, false);  // DHT_Start turns it on
  pack.set_bool(lt::settings_pack::enable_lsd, engine.network_discovery);
  pack.set_bool(lt::settings_pack::enable_upnp, engine.network_discovery);
  pack.set_bool(lt::settings_pack::enable_natpmp, engine.network_discovery);
  // A torrent that has every piece of its window would otherwise drop its seeds.
  pack.set_bool(lt::settings_pack::close_redundant_connections, false);
  // A torrent that has every piece it wants calls no peer. Were it to look for peers then,
  // libtorrent would count its known seeds out of the peers to call, and would not count
  // them back in when a wider window makes it want pieces again: a resumed downloader
  // whose seed never calls out would wait forever. Peers still call it in.
  pack.set_bool(lt::settings_pack::seeding_outgoing_connections, false);
  // A paused downloader closes its connections. Resumed, it calls those peers again after
  // this many seconds (times the failures of each), not after libtorrent's default minute:
  // a seed that never calls out would otherwise leave it idle that long.
  pack.set_int(lt::settings_pack::min_reconnect_time, kReconnectSeconds);
  // Peers are called over TCP; they may still call in over uTP. A paused downloader's uTP
  // close can go unheard: a seed that keeps such a connection refuses every new one from
  // the same peer until it times out there (half a minute to minutes), and libtorrent
  // keeps calling a peer over uTP once uTP has reached it. A closed TCP connection is seen
  // at once, so the resumed downloader's next call is answered. A peer that refuses TCP is
  // called over uTP (transport_fallback.cpp).
  pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
  PutTick(pack, false);
  return pack;
}

void PutTick(lt::settings_pack& pack, bool has_torrents) {
  pack.set_int(lt::settings_pack::tick_interval, has_torrents ? 500 : 1000);
}

void PutChosen(lt::settings_pack& pack, const ChosenSettings& chosen,
               const EngineSettings& engine) {
  if (!chosen.user_agent.empty()) pack.set_str(lt::settings_pack::user_agent, chosen.user_agent);

  int policy = chosen.encryption_policy == 0   ? lt::settings_pack::pe_disabled
               : chosen.encryption_policy == 2 ? lt::settings_pack::pe_forced
                                               : lt::settings_pack::pe_enabled;
  pack.set_int(lt::settings_pack::out_enc_policy, policy);
  pack.set_int(lt::settings_pack::in_enc_policy, policy);
  pack.set_int(lt::settings_pack::allowed_enc_level, lt::settings_pack::pe_both);
  pack.set_bool(lt::settings_pack::prefer_rc4, chosen.prefer_full_encryption);

  const ProxySettings& proxy = chosen.proxy;
  int type = lt::settings_pack::none;
  switch (proxy.type) {
    case kSocks4:
      type = lt::settings_pack::socks4;
      break;
    case kSocks5:
      type = lt::settings_pack::socks5;
      break;
    case kSocks5WithPassword:
      type = lt::settings_pack::socks5_pw;
      break;
    case kHttpProxy:
      type = lt::settings_pack::http;
      break;
    case kHttpProxyWithPassword:
      type = lt::settings_pack::http_pw;
      break;
    default:
      break;
  }
  if (proxy.host.empty() || proxy.port <= 0 || proxy.port > 65535) type = lt::settings_pack::none;
  pack.set_int(lt::settings_pack::proxy_type, type);
  pack.set_str(lt::settings_pack::proxy_hostname, proxy.host);
  pack.set_int(lt::settings_pack::proxy_port, proxy.port);
  pack.set_str(lt::settings_pack::proxy_username, proxy.user_name);
  pack.set_str(lt::settings_pack::proxy_password, proxy.password);
  pack.set_bool(lt::settings_pack::proxy_peer_connections, true);
  pack.set_bool(lt::settings_pack::proxy_tracker_connections, true);
  pack.set_bool(lt::settings_pack::proxy_hostnames, true);

  pack.set_bool(lt::settings_pack::enable_dht, chosen.dht && engine.network_discovery);
}

}  // namespace bt
