// A log file that one program appends to while another takes it away: moves it aside, reads
// it and deletes it. No record is lost between the two: an append holds the file locked from
// the moment it has checked that it opened the file still under the log's name until its
// bytes are written, and the taker reads the moved file only once it can lock it, that is
// once every append that opened it before the move has ended. An append that finds the file
// moved under it opens the log's name again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kxw {

// One append to the log: opens (creating it when missing) and locks the file named `path`.
// The bytes are written by Write; the lock goes with the object.
class SharedLogAppend {
 public:
  explicit SharedLogAppend(const std::string& path);
  ~SharedLogAppend();
  SharedLogAppend(const SharedLogAppend&) = delete;
  SharedLogAppend& operator=(const SharedLogAppend&) = delete;

  // False when the file could not be opened or written.
  [[nodiscard]] bool Write(std::string_view bytes);

 private:
  int fd_ = -1;
};

// Appends the bytes to the log at `path`; false when it cannot be written.
[[nodiscard]] bool AppendToSharedLog(const std::string& path, std::string_view bytes);

// Moves the log at `path` to `intake`, unless an intake of an earlier take is still there, and
// reads the intake. Nothing when there is no intake, it cannot be read, or an append is still
// writing to it (a later take reads it). The caller deletes the intake once it has kept the
// bytes.
std::optional<std::string> TakeSharedLog(const std::string& path, const std::string& intake);

}  // namespace kxw
