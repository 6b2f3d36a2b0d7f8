// The service state record: the one row of the table InitStart in data.mdb, every column read
// and written as text. Readers and writers open the database for their use and close it again.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace harrowen {

// The columns of InitStart that the client reads and writes.
inline constexpr const char* kInitStartColumns[] = {
    "MovePos", "FirstBut", "FirstButTimer", "IDName", "Add1",   "Add2",
    "Add3",    "Add4",     "Add5",          "Add6",   "MainUrl"};

using ServiceState = std::map<std::string, std::string>;  // column -> text

// Every column of the first row (a NULL or missing column as an empty text); nothing when the
// table cannot be read. A table without a row reads as all columns empty.
std::optional<ServiceState> ReadServiceState(db::Connection& connection);

// Sets the given columns of the row as texts, in one transaction. A table without a row first
// gets one with its defaults. False (and nothing written) for a column the record does not
// have or when the write fails.
[[nodiscard]] bool WriteServiceState(
    db::Connection& connection, const std::vector<std::pair<std::string, std::string>>& values);

// The same for the database file: opens it, reads or writes, closes it.
std::optional<ServiceState> ReadServiceStateFile(const std::string& file);
[[nodiscard]] bool WriteServiceStateFile(
    const std::string& file, const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace harrowen
