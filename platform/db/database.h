// The local databases: SQLite files that the install step creates and seeds. The program
// opens them, reads and writes rows, and never creates or alters a table.
//
// Every value travels as a bound parameter ("?" in the SQL text), never inside the text.
// A Connection and the Queries over it belong to one thread (the main thread).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace db {

// Bytes of a BLOB column or parameter.
struct Blob {
  std::string bytes;
};

// A parameter or a column value. A NULL column reads as an empty text.
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

// One connection to a database file.
class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens an existing file for reading and writing; a missing file is not created. Closes
  // what was open first. False (and closed) on failure.
  bool Open(const std::string& file);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& File() const { return file_; }

  // Runs one statement with its parameters; the number of rows it changed, or nothing on
  // failure.
  [[nodiscard]] std::optional<int> Execute(std::string_view sql,
                                           const std::vector<Value>& params = {});

  // Whether the table exists.
  bool HasTable(std::string_view table);

  // The last error text of the connection.
  std::string LastError() const;

  sqlite3* Handle() const { return handle_; }

 private:
  sqlite3* handle_ = nullptr;
  std::string file_;
};

// The rows of one SELECT, read at once, with a current row (first after Open).
class Query {
 public:
  // Runs the statement; false on failure (the query is then empty).
  bool Open(Connection& connection, std::string_view sql, const std::vector<Value>& params = {});
  void Close();

  bool Eof() const { return row_ >= rows_.size(); }
  void Next() {
    if (!Eof()) ++row_;
  }
  void First() { row_ = 0; }
  // Moves to the row (counting from 0); false when there is none.
  bool MoveTo(std::size_t row);
  std::size_t RecordCount() const { return rows_.size(); }

  bool HasField(std::string_view name) const;
  // The current row's column (names in any letter case) as text: numbers in the C locale,
  // NULL and a missing column or row as "". A BLOB gives its bytes.
  std::string FieldText(std::string_view name) const;
  // The current row's column as bytes (a text gives its bytes); nothing when there is no such
  // column or row.
  std::optional<std::string> FieldBytes(std::string_view name) const;

 private:
  std::optional<std::size_t> Column(std::string_view name) const;

  std::vector<std::string> names_;
  std::vector<std::vector<Value>> rows_;
  std::size_t row_ = 0;
};

// Writes a BLOB column of the query's current row to `file`, replacing it, in blocks of
// 1,000 bytes. False only when the file cannot be created; errors after that are swallowed
// (the file then holds what was written).
[[nodiscard]] bool SaveBlobToFile(const Query& query, std::string_view field,
                                  const std::string& file);

}  // namespace db
