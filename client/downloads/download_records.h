// The download records: one row of the table DownName in data.mdb per issue the user has
// requested (what was asked for, where its file is, whether it is finished, when). The guide
// branches insert and update rows, the progress handler marks them finished, the task menu
// and the library delete them and the resumption at start-up reads them.
//
// Every value is a bound parameter, so a BookID or BookName holding quotes, "%", "_" or any
// bytes never changes what a statement does. A failed write changes nothing and answers
// false (the callers tell the user or trace it); a failed read answers nothing. Main thread
// only; the connection belongs to the main window.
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
// A request whose record cannot be written is not started.
inline constexpr char kRecordNotWritten[] =
    "下载记录无法写入数据文件data.mdb,本次下载没有开始,请检查磁盘空间后再试!";
inline constexpr char kRecordNotDeleted[] =
    "下载记录无法从数据文件data.mdb中删除,请检查磁盘空间后再试!";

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
  [[nodiscard]] bool WriteFileDownload(const RecordRequest& request);
  // A torrent and a digital-edition request: the same pattern with their own values.
  [[nodiscard]] bool WriteTorrentRequest(const RecordRequest& request,
                                         const std::string& issueDate);
  [[nodiscard]] bool WriteDigitalEditionRequest(const RecordRequest& request,
                                                const std::string& issueDate);

  // A finished task: EndDownTime and "完成" on the first row of the BookID (HTTP task) or of
  // the info hash in Url_FileName (BitTorrent task). No row: nothing changes (true). False
  // when the database refused the change.
  [[nodiscard]] bool MarkBookDone(const std::string& bookId);
  [[nodiscard]] bool MarkTorrentDone(const std::string& key);
  // The first row of a torrent's info hash (in Url_FileName), or nothing.
  std::optional<DownloadRecord> FindByInfoHash(const std::string& key);
  // The folder that a torrent's task saves into, by the first row's Locat_DownFileName for an
  // info hash: that file's folder, or the one above it when the file is the pack of a
  // multi-file torrent, which lies in a folder of its own named as the pack without its
  // extension. Empty when there is no row.
  std::string FolderOfTorrent(const std::string& key);
  // The rows of an info hash or a BookID; false when the database refused the delete.
  [[nodiscard]] bool DeleteTorrentRecord(const std::string& key);
  [[nodiscard]] bool DeleteHttpRecord(const std::string& bookId);
  // A fetched torrent: its info hash and the task's file on the BookID's first row.
  [[nodiscard]] bool SetTorrentFetched(const std::string& bookId, const std::string& infoHash,
                                       const std::string& localFile);
  // A fetched digital edition: its file, EndDownTime and "完成" on the BookID's first row.
  // Both: no row changes nothing (true); false when the database refused the change.
  [[nodiscard]] bool SetEditionFetched(const std::string& bookId, const std::string& localFile);
  // Deletes the state files (stateFolder/BookName BookID.sta) of finished HTTP downloads.
  void ClearFinishedHttpStates(const std::string& stateFolder);

  // The library's own row operations: a new row with the record's values (its ID is given
  // by the table), and deleting one row by its ID. False when nothing was written.
  [[nodiscard]] bool InsertRecord(const DownloadRecord& record);
  [[nodiscard]] bool DeleteRecord(std::int64_t id);
  // Whether a row lists `file` as its Locat_DownFileName (also when the table cannot be read:
  // a file is then taken as listed and kept).
  bool ListsFile(const std::string& file);

  // Why the last write that failed failed (the database's own text), for the trace.
  const std::string& LastError() const { return lastError_; }

  // The library's rows: kOneDay and kDayAndBefore compare CreateDate with `value`, kRegion
  // matches BookProtAdd with it exactly (any letter case, "%" and "_" as themselves).
  // Nothing when the table cannot be read.
  std::optional<std::vector<DownloadRecord>> Library(LibraryView view,
                                                     const std::string& value = {});

 private:
  [[nodiscard]] bool WriteRequest(const std::string& insertSql,
                                  const std::vector<db::Value>& insertValues,
                                  const std::string& updateSet,
                                  const std::vector<db::Value>& updateValues,
                                  const std::string& bookId);
  // Updates the first row of the key with `set`; true when there is none.
  [[nodiscard]] bool UpdateFirstRow(const char* keyColumn, const std::string& key,
                                    const std::string& set, std::vector<db::Value> values);
  // Nothing when the query fails.
  std::optional<std::vector<DownloadRecord>> Select(const std::string& sql,
                                                    const std::vector<db::Value>& params);

  // Keeps the connection's error text when `written` is false; answers `written`.
  bool Noted(bool written);

  db::Connection& connection_;
  std::string lastError_;
};

}  // namespace harrowen
