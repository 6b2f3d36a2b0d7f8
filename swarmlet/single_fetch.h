// The single-file fetch that a host runs before it adds a task (a torrent or a
// digital-edition file), and the update download. Neither is a task of the task table: a
// fetch ends with On_DTorr_OK or On_DTorr_Err, the update download with one of the On_Up_
// events.
#pragma once

#include <cstdint>
#include <string>

#include "platform/httpftp/engine.h"

namespace swarmlet {

// Period of the fetch poll: a small file (a torrent) is handed on as soon as it has come.
inline constexpr int kFetchPollMs = 100;
// Polls in a row that may find a running fetch without new bytes (twelve seconds); the next
// one fails it.
inline constexpr int kFetchIdlePolls = 12 * 1000 / kFetchPollMs;

// The six texts of a fetch, handed back in its end event.
struct FetchTexts {
  std::string strUrl, ToFile, strPath, strDownTempFile, Par1, Par2;
};

// Counts the polls that find a running fetch: a poll that sees more bytes on disk than the
// one before starts the count again, so only a fetch that stops moving is given up.
class StallCounter {
 public:
  // True on the poll that brings the count of polls without progress above kFetchIdlePolls.
  bool GivesUp(std::int64_t downloaded);

 private:
  int idle_polls_ = 0;
  std::int64_t last_downloaded_ = 0;
};

// True for a fetch of a torrent (its info hash is read when it has come).
bool IsTorrentFetch(const FetchTexts& texts);

struct SingleFetch {
  bool pending = false;  // started and not yet ended by an event
  FetchTexts texts;
  std::string saved_path;  // the file the engine writes
  httpftp::Handle handle = 0;
  StallCounter stall;
};

struct UpdateDownload {
  std::string url, file_name, folder, state_file;
  httpftp::Handle handle = 0;  // above 100 while it runs
};

}  // namespace swarmlet
