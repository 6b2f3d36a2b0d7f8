// What the library does with issues, apart from its windows: deleting issues (stopping their
// download tasks), exporting issue files with the index Out.INI, and importing such an export.
//
// Out.INI: one GBK text, one record per issue, each followed by "##"; a record is the exported
// file's name, then every column of DownName after the first, each followed by ";". Values are
// written with "%", ";", "#", CR and LF as "%XX", so no value can break the index; an import
// reads them back and checks them. Files go only where they belong: an import copies a bare
// file name into the download folder (whatever folder the record named) and torrents only into
// the guide folder; a delete removes files only inside the download folder, and never a file
// that a row left in the library still lists. An import adds no issue that the library holds
// already (by BookID) and replaces no file that a row lists.
//
// Main thread only. The records and the folder texts belong to the download centre and outlive
// this object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/base/required_hooks.h"
#include "client/downloads/download_records.h"
#include "client/library/library_views.h"

namespace harrowen {

inline constexpr char kExportIndexName[] = "Out.INI";
inline constexpr char kExportTorrentFolder[] = "TBFile";
inline constexpr std::size_t kMaxDeleteRecords = 10000;
inline constexpr std::size_t kMaxImportFields = 100;

inline constexpr char kExportDone[] = "导出所有刊物文件完成!";
inline constexpr char kExportWithIndexDone[] =
    "导出所有刊物文件完成,注意:请不要随意删除导出文件夹的内容,要保持完整!";
inline constexpr char kImportDone[] = "导入所有刊物文件完成!";
inline constexpr char kExportFailed[] = "导出刊物文件失败,以下文件没有写入,请检查导出文件夹:";
inline constexpr char kImportFailed[] = "导入刊物文件没有完成,以下文件或刊物没有写入:";

// An index value escaped and read back.
std::string EscapeIndexValue(const std::string& value);
std::string UnescapeIndexValue(const std::string& value);

// The key of an issue's download task: Url_FileName, or the BookID for an HTTP download.
std::string TaskKeyOf(const DownloadRecord& record);

// What an export or an import left undone, for the user: the files it could not write (as
// written in the target folder) and the issues whose rows it could not add (their names).
struct TransferFailures {
  std::vector<std::string> files;
  std::vector<std::string> issues;
  bool empty() const { return files.empty() && issues.empty(); }
};

// The message that names what failed: `head`, then one line a file or issue (at most ten,
// then how many more).
std::string FailureText(const char* head, const TransferFailures& failures);

// The result of an import: the rows added, the issues left out because the library holds
// them already, and what failed.
struct ImportResult {
  int added = 0;
  int alreadyHeld = 0;
  TransferFailures failures;
};

class LibraryActions {
 public:
  // `removeTaskByKey` deletes the task of a key with its files and record, true when one was
  // found (the task menu's RemoveTaskByKey). Required: checked here.
  using RemoveTask = std::function<bool(const std::string& key)>;
  LibraryActions(DownloadRecords& records, const std::string& downloadDir,
                 const std::string& guideFolder, RemoveTask removeTaskByKey)
      : records_(records),
        downloadDir_(downloadDir),
        guideFolder_(guideFolder),
        removeTask_(std::move(removeTaskByKey)) {
    RequireHooks("LibraryActions", {{"removeTaskByKey", bool(removeTask_)}});
  }

  // One issue: its task, or else its row and then its file (inside the download folder, and
  // only when no other row lists it). False when its row could not be deleted.
  [[nodiscard]] bool DeleteIssue(const DownloadRecord& record);
  // Every issue of the view: the tasks of its rows (at most kMaxDeleteRecords, collected
  // first), every row the view selects, then the files of those rows that no row lists any
  // more. False when a row could not be deleted or the view could not be read.
  [[nodiscard]] bool DeleteView(const ViewChoice& view);

  // The name an issue's file is exported under: BookName + BookID + `extension` as one file
  // name; empty when nothing usable is left.
  static std::string ExportName(const DownloadRecord& record, const std::string& extension);
  // The file's extension in small letters (with its dot).
  static std::string LowerExtension(const std::string& file);
  // Copies `from` over `to`, replacing a file but never writing through a link; false on failure.
  [[nodiscard]] static bool CopyReplacing(const std::string& from, const std::string& to);

  // Exports the rows' files into `folder` with the index and the guide folder's torrents. A
  // missing file is skipped; its record is still indexed. Answers what was not written.
  [[nodiscard]] TransferFailures ExportWithIndex(const std::vector<DownloadRecord>& rows,
                                                 const std::string& folder);
  // The main window's export: each file as BookName + BookID + ".KXW", no index.
  [[nodiscard]] TransferFailures ExportFiles(const std::vector<DownloadRecord>& rows,
                                             const std::string& folder);
  // Imports an export folder.
  [[nodiscard]] ImportResult Import(const std::string& folder);

 private:
  // Deletes the files that lie inside the download folder and that no row lists.
  void RemoveUnlistedFiles(const std::vector<std::string>& files);

  DownloadRecords& records_;
  const std::string& downloadDir_;
  const std::string& guideFolder_;
  RemoveTask removeTask_;
};

}  // namespace harrowen
