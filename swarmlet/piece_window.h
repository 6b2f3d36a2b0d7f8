// The piece window of BitTorrent tasks: a task wants only its leading pieces, and its window
// widens by four pieces as soon as they are all on disk, so that the front of an issue arrives
// first. Once the window reaches 16 pieces after a real peer was seen, the task is suspended
// and created afresh nine seconds later, continuing from what it kept on
// disk. A downloading task that receives nothing for a while though a peer lets it ask is
// created afresh at once, and calls its peers again; one that no peer lets ask calls the peers
// it knows and asks its trackers again, waiting longer each time.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/bt/engine.h"

namespace swarmlet {

// Period of the piece-window timer.
inline constexpr int kPieceWindowPeriodMs = 1500;
// Pieces added to the window in one step.
inline constexpr int kPieceWindowStep = 4;
// The window at which a task that has met a real peer is suspended.
inline constexpr int kSuspendAtWindow = 16;
// From a suspension to the re-creation, counted from the suspension itself (a window may
// reach 16 between two ticks).
inline constexpr std::chrono::milliseconds kRestartPause{9000};
// A downloading task that has received nothing for this long, though a peer lets it ask, is
// created afresh: its connections went stale.
inline constexpr std::chrono::seconds kStallTime{20};
// A downloading task that has received nothing for kStallTime and that no peer lets ask
// calls the peers it knows and asks its trackers again; each further call waits twice as
// long as the one before, up to this.
inline constexpr std::chrono::seconds kLongestCallAgainWait{320};
// A real peer has given the task more than this many bytes.
inline constexpr std::uint64_t kRealPeerBytes = 20480;

// True for a peer that has given more than kRealPeerBytes and whose client text holds
// neither "URL" nor "seed", in any letter case (web seeds and the service's own seeds).
bool IsRealPeer(const bt::PeerInfo& peer);

}  // namespace swarmlet
