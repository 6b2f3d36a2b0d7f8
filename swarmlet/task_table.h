// The control's task table: one list of BitTorrent rows and one of HTTP rows. Rows are only
// ever appended; a row's index is its slot, and the slot is the task's identity for the life
// of the control ("B_<slot>", "H_<slot>"). A task that ends keeps its row with a zero handle.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bt/engine.h"
#include "platform/httpftp/engine.h"

namespace swarmlet {

// Leading pieces wanted when a BitTorrent task starts.
inline constexpr int kFirstPieceWindow = 4;
// The piece window of a task that wants every piece.
inline constexpr int kAllPiecesWanted = -123;
// Slow progress ticks after a restart before the web seeds are added.
inline constexpr int kSlowTicksBeforeWebSeeds = 8;
// Below this speed (bytes per second) a downloading tick counts as slow.
inline constexpr std::int32_t kSlowSpeed = 10240;

struct BtTask {
  bt::Handle handle = 0;                 // zero while suspended or ended
  int piece_window = kFirstPieceWindow;  // leading pieces wanted, or kAllPiecesWanted
  std::string web_seeds;                 // URLs joined by "#C#"
  int slow_counter = 0;                  // slow ticks in a row after a restart
  std::int64_t total_size = 0;           // content bytes
  bool good_peer = false;                // a real peer was seen, or the task is complete
  std::int64_t bytes_at_suspension = 0;  // non-zero once the task has been restarted
  // When a task suspended by its piece window is created again; empty: no restart pending.
  std::optional<std::chrono::steady_clock::time_point> restart_at;
  std::string name;                      // file name given by the host, may be empty
  std::string torrent_path;              // the torrent file used
  std::string save_folder;               // the folder used
  std::string third_text;                // kept for re-creating the task
  std::vector<std::string> files;        // full paths of its files, deleted with the task
  bool recreate_failed = false;          // re-creating it after a suspension failed
  bool stopped_while_suspended = false;  // stopped in the pause: re-created by a resume
  // Payload bytes its downloader had received when they last grew (-1: not yet looked at),
  // and when.
  std::int64_t received = -1;
  std::chrono::steady_clock::time_point received_at{};
  // Times it called its peers again since it last received, with no peer letting it ask.
  int calls_again = 0;
};

struct HttpTask {
  httpftp::Handle handle = 0;  // above 100 while the engine has the download
  bool start_failed = false;   // the engine never took it: reported as failed
  std::string file;            // full path of its file, deleted with the task
};

struct SwarmTaskTable {
  std::vector<BtTask> bt;
  std::vector<HttpTask> http;

  bool Empty() const { return bt.empty() && http.empty(); }
  // The row of a slot; null for a slot that does not exist (negative or past the end).
  BtTask* FindBt(long long slot);
  HttpTask* FindHttp(long long slot);
};

// "B_<slot>" and "H_<slot>".
inline std::string BtTaskId(std::size_t slot) { return "B_" + std::to_string(slot); }
inline std::string HttpTaskId(std::size_t slot) { return "H_" + std::to_string(slot); }

// Counts a progress tick of a restarted, unfinished task: a slow tick while downloading
// raises the slow counter, any other tick resets it. True on the tick that brings the count
// to kSlowTicksBeforeWebSeeds: the task's web seeds should then be added (once; the counter
// stays there). `state` is the engine's state number.
bool CountSlowTick(BtTask& task, int percent, std::int32_t speed, int state);

}  // namespace swarmlet
