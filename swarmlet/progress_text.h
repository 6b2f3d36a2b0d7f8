// The progress text that the control reports every three seconds: one entry per live task,
// each followed by ";", fields joined by "#". BitTorrent entries are
//   B_<slot>#<downloaded>#<percent>#<speed>/s#<state>
// and HTTP entries
//   H_<slot>#<file size>*<downloaded>#<percent>#<speed>/s#<state>
// where sizes and speeds are size texts (FormatByteSize). Numbers are written in the C
// locale whatever the host's locale.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace swarmlet {

// A byte count as the progress text shows it: "?" for a count with all bits set; else the
// value divided by 1024 while above 9,999, with 4 significant digits above 999 and 3
// otherwise, and the unit: "0 B", "9999 B", "9.77 KB", "1024 KB", "10 MB", "1177 MB"; units
// past "GB" read "?".
std::string FormatByteSize(std::int64_t count);

// Percentage of a BitTorrent task, truncated: downloaded / total * 100 with both taken as
// unsigned 64-bit counts; 0 for a total of 0.
long BtPercent(std::int64_t downloaded, std::int64_t total);
// The HTTP engine's percentage done, truncated toward zero (0 for a value that is not a
// number).
long TruncatePercent(double percent);

struct BtProgress {
  std::size_t slot = 0;
  std::int64_t downloaded = 0;
  long percent = 0;
  std::int32_t speed = 0;
  int state = 0;  // as shown
};

struct HttpProgress {
  std::size_t slot = 0;
  std::int64_t file_size = -1;
  std::int64_t downloaded = 0;
  long percent = 0;
  std::int32_t speed = 0;
  int state = 0;
};

// One entry, without its ";".
std::string BtEntry(const BtProgress& progress);
std::string HttpEntry(const HttpProgress& progress);

// Appends the entry that `build` makes and ";". When `build` throws, only this entry is
// lost: the text stays as it was.
void AppendEntry(std::string& text, const std::function<std::string()>& build);

}  // namespace swarmlet
