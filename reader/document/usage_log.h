// The usage log (Clk.dat in the reader's folder, GBK, records ended by ";", only ever
// appended to): one opening record when a document is shown, one action record for every
// turn, jump and click zoom, and "EXIT" at the close command. Action records collect in a
// buffer that is written when it grows past 1,024 bytes or at "EXIT". Page turns also keep
// the reading position in SetRead.ini.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "reader/document/position_writer.h"

namespace pagrin {

// The local time of `seconds` since the epoch, printed by strftime's `format`.
std::string LocalTimeText(std::int64_t seconds, const char* format);

class UsageLog {
 public:
  // Seconds since the epoch; the local time of day is printed from it.
  using Clock = std::function<std::int64_t()>;
  static std::int64_t SystemClock();

  explicit UsageLog(Clock clock = &UsageLog::SystemClock);

  // The usage log file and SetRead.ini, as the settings name them.
  void SetFiles(std::string logFile, std::string settingsFile);

  // A document is shown: the usage clock starts now and the opening record is appended at
  // once, outside the buffer.
  void StartDocument(const std::string& openingRecord);

  // "%s#%d#%s#%d#%d#%d#%d#%d;": action, spread index + 1, time "%H:%M:%S", seconds since the
  // previous record, the four numbers. "右翻", "左翻" and "跳翻" also note the reading
  // position (ReadName = the issue id, ReadPagePos = the spread index) for
  // StorePendingPosition: each store is a synced rewrite of SetRead.ini, too slow for every
  // turn of a fast reader on the main thread.
  void LogReadingAction(const std::string& action, int currentSpreadIndex,
                        const std::string& issueId, int n1, int n2, int n3, int n4);
  bool HasPendingPosition() const { return pendingPosition_.has_value(); }
  // Stores the reading position noted last, if any (ReadName only when the file holds
  // another), on the position writer's thread: returns at once.
  void StorePendingPosition();
  // Returns once the positions handed over are stored.
  void WaitForStores() { writer_.Wait(); }
  // While held, no position is stored (another writer of SetRead.ini is at work on this
  // thread); Flush stores it on the caller's thread meanwhile.
  void HoldStores() { writer_.Hold(); }
  void ReleaseStores() { writer_.Release(); }

  // Writes the records still waiting in the buffer and the reading position noted last (a
  // close that is not the close command must not lose them).
  void Flush();

  // The records waiting to be written (GBK).
  const std::string& Buffer() const { return buffer_; }

 private:
  // Appends to the log file; a failure goes to the trace only.
  void Append(std::string_view bytes) const;
  // Appends the buffered records and empties the buffer.
  void AppendBuffer();

  Clock clock_;
  std::int64_t lastRecord_;
  std::string buffer_;
  std::string logFile_;
  std::string settingsFile_;
  struct Position {
    std::string issueId;
    int spreadIndex = 0;
  };
  std::optional<Position> pendingPosition_;
  PositionWriter writer_;
};

}  // namespace pagrin
