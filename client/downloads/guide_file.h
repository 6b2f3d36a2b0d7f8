// Guide files: the small text files by which every request for an issue reaches the client.
// Only the first line counts (code page 936 on disk): trimmed of blanks and control
// characters and split at "##**" into 4 to 13 fields; field 0 is the type marker.
//
//   file download   "KXWDownFileType" / "KXWDownFileType_SzbExe" (run the file):
//                   1 URL, 3 BookName (title + 10-character date), 4 BookID, 5 region,
//                   6 type, 7 introduction page
//   digital edition "KXWDownFileType_HtmFile": 1 URL, 2 date, 3 title, 4 BookID, 5-7 as above
//   torrent         "KXWDownFileType_TB": the same, and 8 the web seeds ("#C#"-joined)
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace harrowen {

inline constexpr char kGuideSeparator[] = "##**";
inline constexpr char kTypeFileDownload[] = "KXWDownFileType";
inline constexpr char kTypeRunFile[] = "KXWDownFileType_SzbExe";
inline constexpr char kTypeDigitalEdition[] = "KXWDownFileType_HtmFile";
inline constexpr char kTypeTorrent[] = "KXWDownFileType_TB";

// The reader's document packs, and the torrents fetched for issues.
inline constexpr char kPackExtension[] = ".KXW";
inline constexpr char kTorrentExtension[] = ".KXT";

// True when the path's extension is ".kxg" in any letter case.
bool HasGuideExtension(const std::string& path);

// True when the path's extension is ".KXW" in any letter case: a pack, which the reader opens.
bool HasPackExtension(const std::string& path);

// The name under which the issue of a torrent is saved, as its guide names it: the title and
// BookID, which name the torrent file fetched for it (`torrent`, its path or name), with the
// pack's extension. The torrent's own name for its file is never taken: it would choose the
// file's type, and with it the program that opens the file.
std::string TorrentIssueFileName(const std::string& torrent);

// The first line's fields, at least nine (missing ones empty, fields after the ninth kept),
// or nothing when the file cannot be read or the line does not split into 4 to 13 fields.
std::optional<std::vector<std::string>> ReadGuideFields(const std::string& path);

// True when `name` can be one file name inside a folder: not empty, at most 255 bytes, and
// without "/", "\", "..", or a control character.
bool IsPlainFileName(const std::string& name);

// The name under which the download control saves a file asked for as `name` (it drops the
// blanks at both ends), or nothing when `name` is not a plain file name or only blanks.
std::optional<std::string> SavedFileName(const std::string& name);

// The files of a file-download request, worked out from the guide's fields.
struct FileDownloadFiles {
  std::string fileName;   // BookName + BookID + the URL's extension, as the control saves it
  std::string localFile;  // downloadDir/fileName
  std::string stateFile;  // stateFolder/BookName BookID.sta
  std::string title;      // BookName without its last 10 characters
  std::string date;       // the last 10 characters of BookName
};

// The issue date in a BookName: its last 10 characters (all of it when shorter).
std::string IssueDateOf(const std::string& bookName);

// The extension of the URL's last "/"-part, from its last "." on (empty without a dot).
std::string UrlExtension(const std::string& url);

// Nothing when a name would not be one plain file name, or when there is no BookID (a guide
// of four fields, which the opener refuses: the BookID keys the record and the task).
std::optional<FileDownloadFiles> FilesOfFileDownload(const std::string& url,
                                                     const std::string& bookName,
                                                     const std::string& bookId,
                                                     const std::string& downloadDir,
                                                     const std::string& stateFolder);

// The guide copy's path in the guide folder: the BookID before the guide's own file name,
// so that guides of different issues with the same file name keep their own copies (the
// guide's name alone without a BookID). Nothing when that is not one plain file name.
std::optional<std::string> GuideCopyPath(const std::string& guideFolder,
                                         const std::string& guidePath, const std::string& bookId);

}  // namespace harrowen
