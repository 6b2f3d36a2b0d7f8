/*
 * Wraps SQLite. Connection owns a handle opened read-write and runs statements whose rows are
 * discarded. Query runs a statement, copies all its column names and rows into memory during Open,
 * then lets the caller move among rows and read fields by column name, ignoring ASCII case. Both
 * go through the local Statement, which prepares, binds parameters by position and finalises
 * itself. Values travel as the Value variant of null, 64-bit integer, double, text and Blob, and a
 * Query stays readable after its statement is finalised.
 */
#include "platform/db/database.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>

#include "common/ascii_case.h"

namespace db {
namespace {

// A prepared statement that finalises itself.
class Statement {
 public:
  // A failed prepare may still leave stmt_ set, so it is finalised and cleared. Only the first SQL
  // statement in the text is prepared.
  Statement(sqlite3* handle, std::string_view sql) {
    if (sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  // sqlite3_finalize accepts null, so a failed prepare needs no check here.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }

  bool Bind(const std::vector<Value>& params) {
    // The parameter count must match exactly, so too many or too few values fail before anything
    // is bound. A failed prepare also fails here, which is how both callers detect it.
    if (!stmt_ || sqlite3_bind_parameter_count(stmt_) != static_cast<int>(params.size()))
      return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite parameter indices start at 1.
      const int index = static_cast<int>(i) + 1;
      const Value& value = params[i];
      int result = SQLITE_OK;
      if (std::holds_alternative<std::nullptr_t>(value)) {
        result = sqlite3_bind_null(stmt_, index);
      } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
        result = sqlite3_bind_int64(stmt_, index, *number);
      } else if (const auto* real = std::get_if<double>(&value)) {
        result = sqlite3_bind_double(stmt_, index, *real);
      } else if (const auto* text = std::get_if<std::string>(&value)) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value need not outlive the bind.
        result = sqlite3_bind_text64(stmt_, index, text->data(), text->size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
      } else {
        const std::string& bytes = std::get<Blob>(value).bytes;
        result = sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
      }
      if (result != SQLITE_OK) return false;
    }
    return true;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Converts by the storage class of the value in the current row, not by the declared column type.
// NULL, and any type not listed, gives nullptr.
Value ColumnValue(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      // The length is read after the text pointer, so embedded zero bytes are kept.
      return std::string(text ? text : "", sqlite3_column_bytes(stmt, column));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      // An empty blob can come back as a null pointer, and it becomes an empty Blob.
      return Blob{std::string(bytes ? bytes : "", sqlite3_column_bytes(stmt, column))};
    }
    default:
      return nullptr;
  }
}

std::string NumberText(double value) {
  char buffer[64];
  // %.15g gives at most 15 significant digits without trailing zeros: 0.1 gives "0.1" and 1e20
  // gives "1e+20".
  std::snprintf(buffer, sizeof buffer, "%.15g", value);  // the programs keep the C locale
  return buffer;
}

}  // namespace

Connection::~Connection() { Close(); }

bool Connection::Open(const std::string& file) {
  // Any earlier connection is closed first, even when the new open then fails.
  Close();
  sqlite3* handle = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file fails instead of being created. The handle is closed
  // even on failure, because one may have been allocated.
  if (sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return false;
  }
  // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
  sqlite3_busy_timeout(handle, 5000);
  sqlite3_extended_result_codes(handle, 1);
  // A file that is not a database fails here rather than at the first read.
  if (sqlite3_exec(handle, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(handle);
    return false;
  }
  handle_ = handle;
  file_ = file;
  return true;
}

void Connection::Close() {
  // close_v2 delays the real close until any statements still open are finalised.
  if (handle_) sqlite3_close_v2(handle_);
  handle_ = nullptr;
  file_.clear();
}

// Answers nullopt when not open, on a prepare or bind failure, or on a step error; any rows
// produced are stepped through and discarded.
std::optional<int> Connection::Execute(std::string_view sql, const std::vector<Value>& params) {
  if (!handle_) return std::nullopt;
  Statement statement(handle_, sql);
  if (!statement.Bind(params)) return std::nullopt;
  int result;
  while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  if (result != SQLITE_DONE) return std::nullopt;
  // sqlite3_changes counts the rows of the most recent completed insert, update or delete on this
  // connection, so after other statements it can report an earlier count.
  return sqlite3_changes(handle_);
}

bool Connection::HasTable(std::string_view table) {
  Query query;
  // The table name is bound as a parameter, so it needs no quoting.
  return query.Open(*this, "SELECT name FROM sqlite_schema WHERE type='table' AND name=?",
                    {std::string(table)}) &&
         query.RecordCount() > 0;
}

std::string Connection::LastError() const { return handle_ ? sqlite3_errmsg(handle_) : "not open"; }

// Any earlier result is dropped first. On failure the query is left closed and empty.
bool Query::Open(Connection& connection, std::string_view sql, const std::vector<Value>& params) {
  Close();
  if (!connection.IsOpen()) return false;
  Statement statement(connection.Handle(), sql);
  if (!statement.Bind(params)) return false;
  sqlite3_stmt* stmt = statement.get();
  const int columns = sqlite3_column_count(stmt);
  // Column names come from the prepared statement, so they are known even when no rows are
  // returned.
  for (int c = 0; c < columns; ++c) names_.emplace_back(sqlite3_column_name(stmt, c));
  int result;
  while ((result = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<Value>& row = rows_.emplace_back();
    row.reserve(columns);
    for (int c = 0; c < columns; ++c) row.push_back(ColumnValue(stmt, c));
  }
  if (result != SQLITE_DONE) {
    // A step error discards the rows already read, so a failed Open never leaves partial results.
    Close();
    return false;
  }
  return true;
}

void Query::Close() {
  names_.clear();
  rows_.clear();
  row_ = 0;
}

bool Query::MoveTo(std::size_t row) {
  // A row at or past the end fails and leaves the position unchanged.
  if (row >= rows_.size()) return false;
  row_ = row;
  return true;
}

std::optional<std::size_t> Query::Column(std::string_view name) const {
  for (std::size_t c = 0; c < names_.size(); ++c)
    if (kxw::EqualsIgnoringAsciiCase(names_[c], name)) return c;
  return std::nullopt;
}

bool Query::HasField(std::string_view name) const { return Column(name).has_value(); }

std::optional<std::string> Query::FieldBytes(std::string_view name) const {
  const auto column = Column(name);
  // An unknown column, or a position where Eof() holds, answers nullopt.
  if (!column || Eof()) return std::nullopt;
  const Value& value = rows_[row_][*column];
  if (const auto* blob = std::get_if<Blob>(&value)) return blob->bytes;
  // Non-blob values fall back to FieldText, so a NULL field answers an empty string rather than
  // nullopt.
  return FieldText(name);
}

std::string Query::FieldText(std::string_view name) const {
  const auto column = Column(name);
  if (!column || Eof()) return {};
  const Value& value = rows_[row_][*column];
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  if (const auto* real = std::get_if<double>(&value)) return NumberText(*real);
  if (const auto* blob = std::get_if<Blob>(&value)) return blob->bytes;
  // A NULL value answers empty, the same as an empty text.
  return {};
}

bool SaveBlobToFile(const Query& query, std::string_view field, const std::string& file) {
  // The file is truncated before the field is read, so a missing field leaves an empty file
  // behind.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::string bytes = query.FieldBytes(field).value_or(std::string());
  // Writes in blocks of 1000 bytes, so 2500 bytes go out as 1000, 1000 and 500. The loop stops
  // early once the stream goes bad.
  constexpr std::size_t kBlock = 1000;
  for (std::size_t offset = 0; offset < bytes.size() && out; offset += kBlock)
    out.write(bytes.data() + offset,
              static_cast<std::streamsize>(std::min(kBlock, bytes.size() - offset)));
  return true;
}

}  // namespace db
