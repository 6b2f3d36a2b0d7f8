// Presence of downloaded data, judged by content: a download engine fills a file in any
// order and leaves what has not arrived as zeros, so a 16 KiB block that is still all zero
// counts as missing. Files are opened anew for every test and only read.
#pragma once

#include <cstdint>
#include <string>

namespace pagrin {

inline constexpr std::int64_t kPresenceBlock = 16384;

// True when none of the 16 KiB blocks from the block holding `offset` to 16 KiB past the
// range's end (clipped to the file; blocks counted from that first block) is all zero. A
// missing file, an empty stretch or a failed read means missing.
bool IsRangeDownloaded(const std::string& path, std::int64_t offset, std::int64_t length);

// The length of a file, or -1 when it cannot be opened for reading.
std::int64_t FileLength(const std::string& path);

// Where the pack's reader looks for a page file: a path in another folder than the pack's is
// taken as the file of that name in the pack's folder ("\" counts as "/"). Empty when the
// name is empty, "." or "..".
std::string PageFileInPackFolder(const std::string& pagePath, const std::string& packFolder);

// A page file is present when it and its marker (its path + ".lid") are regular files with a
// length other than 0 (looked up through PageFileInPackFolder).
bool IsPageFilePresent(const std::string& pagePath, const std::string& packFolder);

}  // namespace pagrin
