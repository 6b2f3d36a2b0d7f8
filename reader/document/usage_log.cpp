/*
 * Formats usage records, encodes them as GBK and collects the action records in buffer_. The
 * buffer is appended to the shared log once it passes kBufferLimit bytes or at "EXIT". lastRecord_
 * supplies the seconds elapsed between records. A page turn sets pendingPosition_, and
 * StorePendingPosition hands that position to writer_, which stores it in SetRead.ini on its own
 * thread.
 */
#include "reader/document/usage_log.h"

#include <ctime>

#include "common/codepage.h"
#include "common/profile.h"
#include "common/shared_log.h"
#include "reader/document/document_log.h"
#include "reader/document/reader_settings.h"

namespace pagrin {
namespace {

// The buffer is written only once it is strictly larger than this, so exactly 1,024 bytes still
// waits.
constexpr std::size_t kBufferLimit = 1024;

bool IsPageTurn(const std::string& action) {
  return action == "右翻" || action == "左翻" || action == "跳翻";
}

}  // namespace

std::string LocalTimeText(std::int64_t seconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  // strftime returns 0 when the text does not fit 64 bytes, which gives an empty string.
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

std::int64_t UsageLog::SystemClock() { return static_cast<std::int64_t>(std::time(nullptr)); }

// This reads clock_, which works because clock_ is declared before lastRecord_ in the class.
UsageLog::UsageLog(Clock clock) : clock_(std::move(clock)), lastRecord_(clock_()) {}

void UsageLog::SetFiles(std::string logFile, std::string settingsFile) {
  // The pending position is posted first, so it is stored in the old settings file, not the new
  // one.
  StorePendingPosition();
  logFile_ = std::move(logFile);
  settingsFile_ = std::move(settingsFile);
}

void UsageLog::StartDocument(const std::string& openingRecord) {
  lastRecord_ = clock_();
  Append(kxw::ToGbk(openingRecord));
}

void UsageLog::LogReadingAction(const std::string& action, int currentSpreadIndex,
                                const std::string& issueId, int n1, int n2, int n3, int n4) {
  const std::int64_t now = clock_();
  // Seconds since StartDocument or since the previous action record.
  const std::int64_t elapsed = now - lastRecord_;
  const std::string record = action + "#" + std::to_string(currentSpreadIndex + 1) + "#" +
                             LocalTimeText(now, "%H:%M:%S") + "#" + std::to_string(elapsed) + "#" +
                             std::to_string(n1) + "#" + std::to_string(n2) + "#" +
                             std::to_string(n3) + "#" + std::to_string(n4) + ";";
  // The limit is counted in GBK bytes, since each record is encoded before it is added.
  buffer_ += kxw::ToGbk(record);
  lastRecord_ = now;
  if (action == "EXIT") {
    Flush();
  } else if (buffer_.size() > kBufferLimit) {
    // Only the records: the reading position keeps to its own writer, not waited for here.
    AppendBuffer();
  }
  // This is set after any write, so a page turn that fills the buffer still leaves its position
  // pending.
  if (IsPageTurn(action)) pendingPosition_ = Position{issueId, currentSpreadIndex};
}

void UsageLog::StorePendingPosition() {
  if (!pendingPosition_) return;
  // The lambda captures copies, so a later SetFiles or a newer turn does not change this store.
  writer_.Post([position = *pendingPosition_, file = settingsFile_] {
    // When ReadName already names this issue, only ReadPagePos is rewritten.
    if (kxw::ReadProfileString(file, "MAIN", "ReadName", "") == position.issueId) {
      StoreReadingPagePos(file, position.spreadIndex);
    } else {
      StoreReadingPosition(file, position.issueId, position.spreadIndex);
    }
  });
  // Clearing it means each noted position is posted at most once.
  pendingPosition_.reset();
}

void UsageLog::Append(std::string_view bytes) const {
  // With no log file set, nothing is written and nothing is traced.
  if (!logFile_.empty() && !kxw::AppendToSharedLog(logFile_, bytes)) {
    qCDebug(lcDocument) << "the usage log" << logFile_.c_str() << "cannot be written";
  }
}

void UsageLog::Flush() {
  StorePendingPosition();
  // Positions are stored and waited for before the records are appended.
  WaitForStores();
  AppendBuffer();
}

void UsageLog::AppendBuffer() {
  if (buffer_.empty()) return;
  Append(buffer_);
  // The buffer is cleared even if the append failed, so those records are dropped.
  buffer_.clear();
}

}  // namespace pagrin
