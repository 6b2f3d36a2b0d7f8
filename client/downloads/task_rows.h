// The rows of the download centre's task grid and the texts around them: one TaskRow per
// running task, its eleven cells in the grid's column order, and the state words of the
// progress report.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace harrowen {

enum TaskColumn {
  kColTitle = 0,
  kColDate = 1,
  kColFileName = 2,
  kColSize = 3,
  kColDone = 4,
  kColPercent = 5,
  kColSpeed = 6,
  kColState = 7,
  kColKey = 8,     // info hash (BitTorrent) or BookID (HTTP)
  kColTaskId = 9,  // "B_<slot>" or "H_<slot>"
  kColGuide = 10,  // the torrent file or the guide copy
  kTaskColumns = 11,
};

using TaskRow = std::array<std::string, kTaskColumns>;

// The grid's headers, each ending with one blank.
extern const std::array<const char*, kTaskColumns> kTaskHeaders;

inline constexpr char kStateRunning[] = "正在下载";
inline constexpr char kStateStopped[] = "停止";
inline constexpr char kStateFinished[] = "完成";
inline constexpr char kStateFailed[] = "失败";

// The state word of a state number, for a BitTorrent or an HTTP task.
const char* BtStateWord(int state);
const char* HttpStateWord(int state);

// True for a BitTorrent task id ("B_...").
inline bool IsBtTaskId(std::string_view id) { return id.substr(0, 2) == "B_"; }

// The size cell: bytes / 1024 / 1024 as "%.2fM", empty when `bytes` is not a number.
std::string SizeText(const std::string& bytes);

}  // namespace harrowen
