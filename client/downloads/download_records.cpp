/*
 * Stores the download records in DownName through bound statements and reads them back as
 * DownloadRecord values. The request writers go through WriteRequest, which in one transaction
 * either updates the BookID's first row or inserts a new row. The finish and fetch setters go
 * through UpdateFirstRow, which finds that first row by rowid. Each write passes its outcome
 * through Noted, so lastError_ holds the connection's text for the last failed write. Reads go
 * through Select, which copies every column as text and parses ID.
 */
#include "client/downloads/download_records.h"

#include <charconv>
#include <ctime>
#include <filesystem>

#include "client/downloads/downloads_log.h"
#include "common/text_ops.h"

namespace harrowen {
namespace {

// This is the shared ordering for every library view except kExport: by DownStart, then the latest
// EndDownTime first.
constexpr char kOrder[] = " ORDER BY DownStart ASC,EndDownTime DESC";

std::string Format(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  // strftime returns 0 when the text does not fit in 64 bytes, so an overlong format yields an
  // empty string.
  return std::string(text, std::strftime(text, sizeof text, format, &local));
}

// The rowid of the first row whose column holds the key, or nothing; `failed` tells a table
// that cannot be read from one without such a row.
std::optional<std::int64_t> FirstRow(db::Connection& connection, const char* column,
                                     const std::string& key, bool* failed = nullptr) {
  db::Query query;
  const bool opened = query.Open(connection,
                                 std::string("SELECT rowid AS RowKey FROM DownName WHERE ") +
                                     column + "=? ORDER BY rowid LIMIT 1",
                                 {key});
  // A query that cannot open is reported as a failure, so callers can tell it apart from a query
  // that ran and found no row.
  if (failed) *failed = !opened;
  if (!opened || query.Eof()) return std::nullopt;
  std::int64_t row = 0;
  const std::string text = query.FieldText("RowKey");
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), row);
  // A rowid that is not a whole number also counts as a failure, not as a missing row.
  if (error != std::errc()) {
    if (failed) *failed = true;
    return std::nullopt;
  }
  return row;
}

// "%", "_" and the escape character itself as plain characters of a LIKE pattern.
std::string LikeLiteral(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    // With '\' as the ESCAPE character, "50%_off" becomes "50\%\_off", which LIKE then matches
    // character for character.
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace

std::string TodayText() { return Format("%Y-%m-%d"); }
std::string NowText() { return Format("%Y-%m-%d  %H:%M:%S"); }

std::optional<DownloadRecord> DownloadRecords::FindByBookId(const std::string& bookId) {
  // Ordering by rowid makes "first" the oldest inserted row of the BookID, the same row that
  // WriteRequest and UpdateFirstRow pick through FirstRow.
  auto rows = Select("SELECT * FROM DownName WHERE BookID=? ORDER BY rowid LIMIT 1", {bookId});
  if (!rows || rows->empty()) return std::nullopt;
  return rows->front();
}

bool DownloadRecords::WriteRequest(const std::string& insertSql,
                                   const std::vector<db::Value>& insertValues,
                                   const std::string& updateSet,
                                   const std::vector<db::Value>& updateValues,
                                   const std::string& bookId) {
  // The transaction opens before the lookup, so the search and the insert or update commit or roll
  // back together.
  if (!Noted(connection_.Execute("BEGIN IMMEDIATE").has_value())) return false;
  std::optional<int> changed;
  if (const auto row = FirstRow(connection_, "BookID", bookId)) {
    std::vector<db::Value> params = updateValues;
    params.emplace_back(*row);
    // The rowid is appended after the caller's update values, so it binds the final "rowid=?"
    // placeholder.
    changed = connection_.Execute("UPDATE DownName SET " + updateSet + " WHERE rowid=?", params);
  } else {
    changed = connection_.Execute(insertSql, insertValues);
  }
  // Success requires exactly one changed row; a failed Execute gives no value, which counts as 0.
  // Noted takes the error text before the ROLLBACK, so a failed rollback is traced without
  // overwriting the write's own error.
  if (!Noted(changed.value_or(0) == 1)) {
    if (!connection_.Execute("ROLLBACK"))
      qCDebug(lcDownloads) << "the record's transaction was not rolled back:"
                           << connection_.LastError().c_str();
    return false;
  }
  return Noted(connection_.Execute("COMMIT").has_value());
}

bool DownloadRecords::Noted(bool written) {
  if (!written) lastError_ = connection_.LastError();
  return written;
}

// On insert, ReaderCount starts at 1. On update, ifnull first turns a NULL count into 0, so an old
// row without a count becomes 1.
bool DownloadRecords::WriteFileDownload(const RecordRequest& r) {
  const std::string today = TodayText(), now = NowText();
  return WriteRequest(
      "INSERT INTO DownName (Url_FileName, Locat_DownFileName, CreateDate, StartDownTime,"
      " DownStart, BookName, BookID, BookProtAdd, ReaderCount, BookType, JsBzKwUrl)"
      " VALUES (?,?,?,?,?,?,?,?,1,?,?)",
      {r.url, r.localFile, today, now, std::string(kDownUnfinished), r.bookName, r.bookId,
       r.bookProtAdd, r.bookType, r.jsBzKwUrl},
      "Url_FileName=?, ReaderCount=ifnull(ReaderCount,0)+1, StartDownTime=?,"
      " Locat_DownFileName=?, DownStart=?, CreateDate=?",
      {r.url, now, r.localFile, std::string(kDownUnfinished), today}, r.bookId);
}

// BookName gets the issue date appended. Url_FileName and Locat_DownFileName start as kNotFile
// until SetTorrentFetched fills in the info hash and file. The update leaves those two columns and
// BookName as they were.
bool DownloadRecords::WriteTorrentRequest(const RecordRequest& r, const std::string& issueDate) {
  const std::string today = TodayText(), now = NowText();
  return WriteRequest(
      "INSERT INTO DownName (CreateDate, StartDownTime, DownStart, BookName, BookID,"
      " BookProtAdd, ReaderCount, BookType, JsBzKwUrl, Url_FileName, Locat_DownFileName)"
      " VALUES (?,?,?,?,?,?,1,?,?,?,?)",
      {today, now, std::string(kDownUnfinished), r.bookName + issueDate, r.bookId, r.bookProtAdd,
       r.bookType, r.jsBzKwUrl, std::string(kNotFile), std::string(kNotFile)},
      "ReaderCount=ifnull(ReaderCount,0)+1, StartDownTime=?, DownStart=?, CreateDate=?",
      {now, std::string(kDownUnfinished), today}, r.bookId);
}

// The URL is stored at once, but Locat_DownFileName stays kNotFile until SetEditionFetched records
// the fetched file and marks the row finished.
bool DownloadRecords::WriteDigitalEditionRequest(const RecordRequest& r,
                                                 const std::string& issueDate) {
  const std::string today = TodayText(), now = NowText();
  return WriteRequest(
      "INSERT INTO DownName (Url_FileName, CreateDate, StartDownTime, DownStart, BookName,"
      " BookID, BookProtAdd, ReaderCount, BookType, JsBzKwUrl, Locat_DownFileName)"
      " VALUES (?,?,?,?,?,?,?,1,?,?,?)",
      {r.url, today, now, std::string(kDownUnfinished), r.bookName + issueDate, r.bookId,
       r.bookProtAdd, r.bookType, r.jsBzKwUrl, std::string(kNotFile)},
      "ReaderCount=ifnull(ReaderCount,0)+1, StartDownTime=?, DownStart=?, CreateDate=?",
      {now, std::string(kDownUnfinished), today}, r.bookId);
}

bool DownloadRecords::UpdateFirstRow(const char* keyColumn, const std::string& key,
                                     const std::string& set, std::vector<db::Value> values) {
  bool failed = false;
  const auto row = FirstRow(connection_, keyColumn, key, &failed);
  // When there is no row and the lookup did not fail, the method returns true and changes nothing.
  // A failed lookup returns false, and the connection's error is kept.
  if (!row) return Noted(!failed);
  values.emplace_back(*row);
  return Noted(
      connection_.Execute("UPDATE DownName SET " + set + " WHERE rowid=?", values).has_value());
}

bool DownloadRecords::MarkBookDone(const std::string& bookId) {
  return UpdateFirstRow("BookID", bookId, "EndDownTime=?, DownStart=?",
                        {NowText(), std::string(kDownFinished)});
}

// BitTorrent rows hold their info hash in Url_FileName, so that column is the key here.
bool DownloadRecords::MarkTorrentDone(const std::string& key) {
  return UpdateFirstRow("Url_FileName", key, "EndDownTime=?, DownStart=?",
                        {NowText(), std::string(kDownFinished)});
}

std::optional<DownloadRecord> DownloadRecords::FindByInfoHash(const std::string& key) {
  auto rows = Select("SELECT * FROM DownName WHERE Url_FileName=? ORDER BY rowid LIMIT 1", {key});
  if (!rows || rows->empty()) return std::nullopt;
  return std::move(rows->front());
}

// For "/dl/Pack/Pack.zip", the folder "/dl/Pack" has the name "Pack", which equals the stem of
// "Pack.zip", so "/dl" is returned. For "/dl/Book.pdf", "/dl" is returned. A text with no "/",
// such as kNotFile, gives empty.
std::string DownloadRecords::FolderOfTorrent(const std::string& key) {
  const auto row = FindByInfoHash(key);
  if (!row) return {};
  const std::string& file = row->Locat_DownFileName;
  const auto slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  const std::filesystem::path folder = file.substr(0, slash);
  const std::filesystem::path name = file.substr(slash + 1);
  if (name.has_extension() && folder.filename() == name.stem() && folder.has_parent_path())
    return folder.parent_path().string();
  return folder.string();
}

bool DownloadRecords::DeleteTorrentRecord(const std::string& key) {
  // Every row with this key is deleted, not only the first.
  return Noted(connection_.Execute("DELETE FROM DownName WHERE Url_FileName=?", {key}).has_value());
}

bool DownloadRecords::DeleteHttpRecord(const std::string& bookId) {
  return Noted(connection_.Execute("DELETE FROM DownName WHERE BookID=?", {bookId}).has_value());
}

bool DownloadRecords::SetTorrentFetched(const std::string& bookId, const std::string& infoHash,
                                        const std::string& localFile) {
  return UpdateFirstRow("BookID", bookId, "Url_FileName=?, Locat_DownFileName=?",
                        {infoHash, localFile});
}

bool DownloadRecords::SetEditionFetched(const std::string& bookId, const std::string& localFile) {
  return UpdateFirstRow("BookID", bookId, "Locat_DownFileName=?, EndDownTime=?, DownStart=?",
                        {localFile, NowText(), std::string(kDownFinished)});
}

// Only rows whose Url_FileName holds a web address have state files; info-hash rows are skipped.
// Names containing "/" or ".." are skipped too, and removal errors are ignored. A failed Select
// removes nothing.
void DownloadRecords::ClearFinishedHttpStates(const std::string& stateFolder) {
  const auto finished =
      Select("SELECT * FROM DownName WHERE DownStart=?", {std::string(kDownFinished)});
  for (const DownloadRecord& row : finished.value_or(std::vector<DownloadRecord>{})) {
    if (!kxw::HasWebAddress(row.Url_FileName)) continue;
    const std::string name = row.BookName + row.BookID + ".sta";
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) continue;
    std::error_code error;
    std::filesystem::remove(stateFolder + "/" + name, error);
  }
}

// ID is left out of the column list, so the table assigns it. Any changed row counts as written.
bool DownloadRecords::InsertRecord(const DownloadRecord& r) {
  return Noted(
      connection_
          .Execute("INSERT INTO DownName (Url_FileName, Locat_DownFileName, CreateDate,"
                   " StartDownTime, EndDownTime, DownStart, BookName, BookID, BookProtAdd,"
                   " ReaderCount, BookType, JsBzKwUrl) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {r.Url_FileName, r.Locat_DownFileName, r.CreateDate, r.StartDownTime,
                    r.EndDownTime, r.DownStart, r.BookName, r.BookID, r.BookProtAdd, r.ReaderCount,
                    r.BookType, r.JsBzKwUrl})
          .value_or(0) > 0);
}

bool DownloadRecords::DeleteRecord(std::int64_t id) {
  return Noted(connection_.Execute("DELETE FROM DownName WHERE ID=?", {id}).value_or(0) > 0);
}

bool DownloadRecords::ListsFile(const std::string& file) {
  db::Query query;
  if (!query.Open(connection_, "SELECT 1 FROM DownName WHERE Locat_DownFileName=? LIMIT 1", {file}))
    return true;
  return !query.Eof();
}

std::optional<std::vector<DownloadRecord>> DownloadRecords::Library(LibraryView view,
                                                                    const std::string& value) {
  switch (view) {
    case LibraryView::kAll:
      return Select(std::string("SELECT * FROM DownName") + kOrder, {});
    case LibraryView::kOneDay:
      return Select(std::string("SELECT * FROM DownName WHERE CreateDate=?") + kOrder, {value});
    case LibraryView::kDayAndBefore:
      return Select(std::string("SELECT * FROM DownName WHERE CreateDate<=?") + kOrder, {value});
    case LibraryView::kRegion:
      // Once LikeLiteral has escaped the value, the pattern has no wildcards left, so it only
      // matches the whole value.
      return Select(
          std::string("SELECT * FROM DownName WHERE BookProtAdd LIKE ? ESCAPE '\\'") + kOrder,
          {LikeLiteral(value)});
    case LibraryView::kExport:
      return Select("SELECT * FROM DownName ORDER BY CreateDate DESC,BookName DESC,DownStart DESC",
                    {});
  }
  // Only reached for a view value outside the enum's listed cases.
  return std::nullopt;
}

std::optional<std::vector<DownloadRecord>> DownloadRecords::Select(
    const std::string& sql, const std::vector<db::Value>& params) {
  std::vector<DownloadRecord> rows;
  db::Query query;
  if (!query.Open(connection_, sql, params)) return std::nullopt;
  // Columns are read by name, so the column order of "SELECT *" does not matter.
  for (; !query.Eof(); query.Next()) {
    rows.push_back({query.FieldText("Url_FileName"), query.FieldText("Locat_DownFileName"),
                    query.FieldText("CreateDate"), query.FieldText("StartDownTime"),
                    query.FieldText("EndDownTime"), query.FieldText("DownStart"),
                    query.FieldText("BookName"), query.FieldText("BookID"),
                    query.FieldText("BookProtAdd"), query.FieldText("ReaderCount"),
                    query.FieldText("BookType"), query.FieldText("JsBzKwUrl")});
    const std::string id = query.FieldText("ID");
    // An ID text that is not a number leaves from_chars without effect, so ID stays 0.
    std::from_chars(id.data(), id.data() + id.size(), rows.back().ID);
  }
  return rows;
}

}  // namespace harrowen
