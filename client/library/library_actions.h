// What the library does with issues, apart from its windows: deleting issues (stopping their
// download tasks), exporting issue files with the index Out.INI, and importing such an export.
//
// Out.INI: one GBK text, one record per issue, each followed by "##"; a record is the exported
// file's name, then every column of DownName after the first, each followed by ";". Values are
// written with "%", ";", "#", CR and LF as "%XX", so no value can break the index; an import
// reads them back and checks them. Files go only where they belong: an import copies a bare
// file name into the download folder (whatever folder the record named) and torrents only into
// the guide folder; a delete removes files only inside the download folder.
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

// An index value escaped and read back.
std::string EscapeIndexValue(const std::string& value);
std::string UnescapeIndexValue(const std::string& value);

// The key of an issue's download task: Url_FileName, or the BookID for an HTTP download.
std::string TaskKeyOf(const DownloadRecord& record);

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

  // One issue: its task, or else its file (inside the download folder only) and its row.
  void DeleteIssue(const DownloadRecord& record);
  // Every issue of the view: the tasks or files of its rows (at most kMaxDeleteRecords,
  // collected first), then every row the view selects.
  void DeleteView(const ViewChoice& view);

  // The name an issue's file is exported under: BookName + BookID + `extension` as one file
  // name; empty when nothing usable is left.
  static std::string ExportName(const DownloadRecord& record, const std::string& extension);
  // The file's extension in small letters (with its dot).
  static std::string LowerExtension(const std::string& file);
  // Copies `from` over `to`, replacing a file but never writing through a link; false on failure.
  static bool CopyReplacing(const std::string& from, const std::string& to);

  // Exports the rows' files into `folder` with the index and the guide folder's torrents. A
  // missing file is skipped; its record is still indexed. False when the index was not written.
  bool ExportWithIndex(const std::vector<DownloadRecord>& rows, const std::string& folder);
  // The main window's export: each file as BookName + BookID + ".KXW", no index.
  void ExportFiles(const std::vector<DownloadRecord>& rows, const std::string& folder);
  // Imports an export folder; answers the number of rows added.
  int Import(const std::string& folder);

 private:
  DownloadRecords& records_;
  const std::string& downloadDir_;
  const std::string& guideFolder_;
  RemoveTask removeTask_;
};

}  // namespace harrowen
