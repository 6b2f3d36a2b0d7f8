/*
 * Reads and writes the single InitStart row of a database as column-to-text pairs. A read takes
 * the lowest rowid and fills every listed column. A write checks each column against
 * kInitStartColumns, then builds one parameterised UPDATE aimed at the lowest rowid and runs it
 * inside an immediate transaction, inserting a default row first when the table has none. The file
 * variants open a connection for that one call only.
 */
#include "client/base/service_state.h"

#include <algorithm>
#include <string_view>

#include "client/base/base_log.h"
#include "platform/db/database.h"

namespace harrowen {
namespace {

// An exact, case-sensitive match against the known column list; this check is what lets a name
// into the SQL text.
bool IsColumn(std::string_view name) {
  return std::any_of(std::begin(kInitStartColumns), std::end(kInitStartColumns),
                     [&](const char* column) { return name == column; });
}

}  // namespace

std::optional<ServiceState> ReadServiceState(db::Connection& connection) {
  db::Query query;
  if (!query.Open(connection, "SELECT * FROM InitStart ORDER BY rowid LIMIT 1")) {
    qCDebug(lcBase) << "the service state cannot be read:" << connection.LastError().c_str();
    return std::nullopt;
  }
  ServiceState state;
  // Every listed column gets an entry, so callers can use at() without a test; with no row, each
  // comes back as an empty text.
  for (const char* column : kInitStartColumns) state[column] = query.FieldText(column);
  return state;
}

bool WriteServiceState(db::Connection& connection,
                       const std::vector<std::pair<std::string, std::string>>& values) {
  // Nothing to set: true without opening a transaction.
  if (values.empty()) return true;
  // Column names come only from the record's own list; the values are parameters.
  std::string sql = "UPDATE InitStart SET ";
  std::vector<db::Value> params;
  for (const auto& [column, value] : values) {
    // Any unknown name rejects the whole write before the database is touched.
    if (!IsColumn(column)) return false;
    if (!params.empty()) sql += ", ";
    sql += column + "=?";
    params.emplace_back(value);
  }
  sql += " WHERE rowid=(SELECT min(rowid) FROM InitStart)";
  // Opened before the update so that the update, a possible insert and the rerun commit or roll
  // back together.
  if (!connection.Execute("BEGIN IMMEDIATE")) return false;
  std::optional<int> changed = connection.Execute(sql, params);
  // Zero rows changed means the table is empty: a row with the table's defaults is inserted and
  // the same update is run again; a failed insert leaves changed at 0.
  if (changed == 0 && connection.Execute("INSERT INTO InitStart DEFAULT VALUES"))
    changed = connection.Execute(sql, params);
  // Exactly one row must change; nullopt (a failed statement) counts as 0, and any other count is
  // rolled back.
  if (changed.value_or(0) != 1) {
    if (!connection.Execute("ROLLBACK"))
      qCDebug(lcBase) << "the service state's transaction was not rolled back:"
                      << connection.LastError().c_str();
    return false;
  }
  return connection.Execute("COMMIT").has_value();
}

std::optional<ServiceState> ReadServiceStateFile(const std::string& file) {
  db::Connection connection;
  if (!connection.Open(file)) return std::nullopt;
  return ReadServiceState(connection);
}

bool WriteServiceStateFile(const std::string& file,
                           const std::vector<std::pair<std::string, std::string>>& values) {
  db::Connection connection;
  return connection.Open(file) && WriteServiceState(connection, values);
}

}  // namespace harrowen
