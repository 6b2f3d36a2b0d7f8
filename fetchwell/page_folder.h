// Where a page's files go: download root / cleaned title / date, one fresh folder per run,
// the queue files' names, and the document type that mupdfurl.INI gives a page.
#pragma once

#include <cstddef>
#include <string>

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

// The queue file name of row `row` (from 1): "%03d_" + the link's file name made one plain
// name inside the folder, characters that GBK cannot hold made "_", its stem cut on a character
// boundary so that the name keeps its extension and fits kMaxQueueFileName.
std::string QueueFileName(int row, const std::string& linkFileName);

// The document type that mupdfurl.INI gives the page address, or empty when no section's
// fragment occurs in it.
std::string LookupPdfMode(const std::string& modeFile, const std::string& pageUrl);

}  // namespace fetchwell
