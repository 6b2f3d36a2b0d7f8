// The download records: one row of the table DownName in data.mdb per issue the user has
// requested (what was asked for, where its file is, whether it is finished, when). The guide
// branches insert and update rows, the progress handler marks them finished, the task menu
// and the library delete them and the resumption at start-up reads them.
//
// Every value is a bound parameter, so a BookID or BookName holding quotes, "%", "_" or any
// bytes never changes what a statement does. No operation reports a database error: a
// failed write changes nothing and a failed read answers nothing. Main thread only; the
// connection belongs to the main window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace harrowen {

inline constexpr char kDownUnfinished[] = "未完成";
inline constexpr char kDownFinished[] = "完成";
// Url_FileName and Locat_DownFileName of a torrent or digital edition not fetched yet.
inline constexpr char kNotFile[] = "NotFile";

// One row of DownName: the columns after the first, in the table's order, then the first
// (ID, 0 for a row not stored yet), which only the library uses and its export skips.
struct DownloadRecord {
  std::string Url_FileName, Locat_DownFileName, CreateDate, StartDownTime, EndDownTime, DownStart,
      BookName, BookID, BookProtAdd, ReaderCount, BookType, JsBzKwUrl;
  std::int64_t ID = 0;
};

// What a request writes: the guide's fields and the paths worked out from them.
struct RecordRequest {
  std::string url;        // file download and digital edition: the file's URL
  std::string localFile;  // file download: the request's local file
  std::string bookName, bookId, bookProtAdd, bookType, jsBzKwUrl;
};

// The library's views of the records.
enum class LibraryView { kAll, kOneDay, kDayAndBefore, kRegion, kExport };

// Today as CreateDate ("yyyy-mm-dd"), and a moment as StartDownTime/EndDownTime (date, two
// blanks, time of day).
std::string TodayText();
std::string NowText();

class DownloadRecords {
 public:
  explicit DownloadRecords(db::Connection& connection) : connection_(connection) {}

  // The first row of the BookID, or nothing.
  std::optional<DownloadRecord> FindByBookId(const std::string& bookId);

  // A file download: inserts the issue's row when it has none, else updates its first row
  // (URL, ReaderCount + 1, StartDownTime, local file, "未完成", CreateDate). False when
  // nothing was written.
  bool WriteFileDownload(const RecordRequest& request);
  // A torrent and a digital-edition request: the same pattern with their own values.
  bool WriteTorrentRequest(const RecordRequest& request, const std::string& issueDate);
  bool WriteDigitalEditionRequest(const RecordRequest& request, const std::string& issueDate);

  // A finished task: EndDownTime and "完成" on the first row of the BookID (HTTP task) or of
  // the info hash in Url_FileName (BitTorrent task). No row: nothing changes.
  void MarkBookDone(const std::string& bookId);
  void MarkTorrentDone(const std::string& key);
  // The first row of a torrent's info hash (in Url_FileName), or nothing.
  std::optional<DownloadRecord> FindByInfoHash(const std::string& key);
  // The folder that a torrent's task saves into, by the first row's Locat_DownFileName for an
  // info hash: that file's folder, or the one above it when the file is the pack of a
  // multi-file torrent, which lies in a folder of its own named as the pack without its
  // extension. Empty when there is no row.
  std::string FolderOfTorrent(const std::string& key);
  void DeleteTorrentRecord(const std::string& key);
  void DeleteHttpRecord(const std::string& bookId);
  // A fetched torrent: its info hash and the task's file on the BookID's first row.
  void SetTorrentFetched(const std::string& bookId, const std::string& infoHash,
                         const std::string& localFile);
  // A fetched digital edition: its file, EndDownTime and "完成" on the BookID's first row.
  void SetEditionFetched(const std::string& bookId, const std::string& localFile);
  // Deletes the state files (stateFolder/BookName BookID.sta) of finished HTTP downloads.
  void ClearFinishedHttpStates(const std::string& stateFolder);

  // The library's own row operations: a new row with the record's values (its ID is given
  // by the table), and deleting one row by its ID. False when nothing was written.
  bool InsertRecord(const DownloadRecord& record);
  bool DeleteRecord(std::int64_t id);

  // The library's rows: kOneDay and kDayAndBefore compare CreateDate with `value`, kRegion
  // matches BookProtAdd with it exactly (any letter case, "%" and "_" as themselves).
  // Nothing when the table cannot be read.
  std::optional<std::vector<DownloadRecord>> Library(LibraryView view,
                                                     const std::string& value = {});

 private:
  bool WriteRequest(const std::string& insertSql, const std::vector<db::Value>& insertValues,
                    const std::string& updateSet, const std::vector<db::Value>& updateValues,
                    const std::string& bookId);
  void MarkDone(const char* keyColumn, const std::string& key);
  // Nothing when the query fails.
  std::optional<std::vector<DownloadRecord>> Select(const std::string& sql,
                                                    const std::vector<db::Value>& params);

  db::Connection& connection_;
};

}  // namespace harrowen
