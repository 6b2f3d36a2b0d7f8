// Where a page's files go: download root / cleaned title / date, one fresh folder per run,
// the queue files' names, and the document type that mupdfurl.INI gives a page.
#pragma once

#include <cstddef>
#include <string>

#include "common/pack_format.h"

namespace fetchwell {

// The title cut to 40 GBK bytes on a character boundary, trimmed of blanks and control
// characters, and stripped of \ / : * ? < > | - ~ ! @ # $ % ^ & ( ) = + ; ' , . [ ] { },
// blanks and double quotes.
std::string CleanFolderName(const std::string& title);

// The date folder's name for today: "YYYY_MM_DD".
std::string DateFolderName();

// Creates downloadRoot/cleaned title/date and answers it. A folder of an earlier run is never
// emptied: this run then gets "date_2", "date_3", ... instead. An empty cleaned title puts
// the date folder directly in the root. Answers the path even when it cannot be created.
std::string MakePageFolder(const std::string& downloadRoot, const std::string& title);

// The longest name the control derives from a queue file name: its page marker (".lid"),
// written beside it first (".part"). A queue file name leaves room for it within the 255
// bytes a file name may hold.
inline constexpr std::size_t kLongestDerivedSuffix = sizeof(".lid.part") - 1;
inline constexpr std::size_t kMaxQueueFileName = 255 - kLongestDerivedSuffix;

// The longest page path the pack holds (GBK bytes): its page-path fields keep their zero.
inline constexpr std::size_t kMaxPagePath = sizeof(kxw::PackHeader::pageText) - 1;
// A folder that leaves a queue file name less room than this ("1000_", an extension of up to
// 16 bytes and some of the name) has its pages named in the pack without it.
inline constexpr std::size_t kMinNameRoom = 32;

// The queue file name of row `row` (from 1): "%03d_" + the link's file name made one plain
// name inside the folder, characters that GBK cannot hold made "_", its stem cut on a character
// boundary so that the name keeps its extension, fits kMaxQueueFileName and takes at most
// `maxGbkBytes` in GBK. The row number keeps the names of one queue apart.
std::string QueueFileName(int row, const std::string& linkFileName,
                          std::size_t maxGbkBytes = kMaxPagePath);

// The GBK bytes a queue file name in `folder` may take so that the folder, "/" and the name
// fit the pack's page-path field; kMaxPagePath when that leaves less than kMinNameRoom.
std::size_t QueueNameRoom(const std::string& folder);

// The page path the pack stores for a file of `folder`: the full path when it fits the pack's
// field, else the name alone (the reader looks for a page file in its pack's folder).
std::string PagePathInPack(const std::string& folder, const std::string& name);

// The document type that mupdfurl.INI gives the page address, or empty when no section's
// fragment occurs in it.
std::string LookupPdfMode(const std::string& modeFile, const std::string& pageUrl);

}  // namespace fetchwell
