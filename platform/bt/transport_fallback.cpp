// Outgoing calls over uTP for the peers that refuse TCP. The session calls its peers over TCP
// only (see session_settings.cpp); a peer whose TCP call closes before its handshake (nothing
// listens for TCP there, or the peer drops TCP at once) is named to its torrent again while
// outgoing uTP is on, so that libtorrent calls it over uTP. Outgoing uTP goes off again as
// soon as that call is made. libtorrent then remembers for each peer whether uTP reached it.
#include "platform/bt/bt_log.h"
#include "platform/bt/engine_impl.h"

namespace bt {

namespace {

// How long outgoing uTP stays on for calls that libtorrent has not made yet.
constexpr std::chrono::seconds kUtpCallWait{5};

QString Named(const lt::tcp::endpoint& peer) {
  return QString::fromStdString(peer.address().to_string() + ":" + std::to_string(peer.port()));
}

}  // namespace

void Engine::Impl::TakeCall(const lt::peer_connect_alert& alert) {
  if (alert.direction != lt::peer_connect_alert::direction_t::out) return;
  const PeerCall call{alert.handle, alert.endpoint};
  if (alert.socket_type == lt::socket_type_t::tcp) tcp_calls.insert(call);
  if (utp_calls.erase(call) > 0 && utp_calls.empty()) SetOutgoingUtp(false);
}

void Engine::Impl::TakeClose(const lt::peer_disconnected_alert& alert) {
  const PeerCall call{alert.handle, alert.endpoint};
  if (tcp_calls.erase(call) == 0 || alert.socket_type != lt::socket_type_t::tcp ||
      !alert.pid.is_all_zeros())
    return;
  qCDebug(lcBt).noquote() << "a peer closed a TCP call before its handshake, called over uTP:"
                          << Named(alert.endpoint);
  tcp_refused.insert(alert.endpoint);
  CallAgain(call);
}

void Engine::Impl::CallAgain(const PeerCall& call) {
  if (tcp_refused.count(call.second) > 0) {
    if (utp_calls.empty()) SetOutgoingUtp(true);
    utp_calls.insert(call);
    utp_calls_end = std::chrono::steady_clock::now() + kUtpCallWait;
  }
  try {
    call.first.connect_peer(call.second);
  } catch (const std::exception& error) {
    qCDebug(lcBt) << "a peer was not called again:" << error.what();
  }
}

void Engine::Impl::TakeCallsAgain() {
  std::vector<PeerCall> calls;
  {
    std::lock_guard lock(calls_again_mutex);
    calls.swap(calls_again);
  }
  for (const PeerCall& call : calls) CallAgain(call);
}

void Engine::Impl::EndUtpCallsIfDue(std::chrono::steady_clock::time_point now) {
  if (utp_calls.empty() || now < utp_calls_end) return;
  utp_calls.clear();
  SetOutgoingUtp(false);
}

// While the window is open, calls are made over uTP only: libtorrent would otherwise call over
// TCP a peer whose uTP call has failed once.
void Engine::Impl::SetOutgoingUtp(bool on) {
  lt::settings_pack pack;
  pack.set_bool(lt::settings_pack::enable_outgoing_utp, on);
  pack.set_bool(lt::settings_pack::enable_outgoing_tcp, !on);
  pumped->apply_settings(std::move(pack));
}

}  // namespace bt
