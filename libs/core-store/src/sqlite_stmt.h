// The store's one thin layer over the SQLite C API (private to core-store).
//
// A `Stmt` owns one prepared statement and finalizes it when it goes out of scope, so no statement
// outlives the operation that prepared it. Every failure becomes a `StoreError::Db` carrying SQLite's
// own message text and extended result code, read at the moment of the failing call.
//
// Column reads are typed strictly: text must be an SQLite TEXT holding valid UTF-8, bytes must be a
// BLOB, integers must be an INTEGER. Any other storage class is a conversion error (`Db`, code
// SQLITE_MISMATCH) rather than a silent coercion.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "core-crypto/bytes.h"
#include "core-store/store_error.h"

namespace vtn::sql {

// The text SQLite's layer reports when a query that must yield one row yields none.
inline constexpr std::string_view kNoRows = "Query returned no rows";

// A Db error from the connection's current error state (message and extended code).
StoreError last_error(sqlite3* db);
// A Db error for result code `rc`, with the connection's message when it belongs to `rc`.
StoreError error_for(sqlite3* db, int rc);

// Runs one or more SQL statements with no parameters and no rows (sqlite3_exec).
std::expected<void, StoreError> exec(sqlite3* db, const char* sql);

enum class Step { Row, Done };

class Stmt {
 public:
  static std::expected<Stmt, StoreError> prepare(sqlite3* db, std::string_view sql);

  Stmt(Stmt&& other) noexcept;
  Stmt& operator=(Stmt&&) = delete;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();

  // Positional parameters, 1-based (?1, ?2, ...).
  std::expected<void, StoreError> bind_text(int index, std::string_view text);
  std::expected<void, StoreError> bind_int(int index, std::int64_t value);
  std::expected<void, StoreError> bind_blob(int index, ByteView bytes);

  std::expected<Step, StoreError> step();
  // Steps to completion (a statement without rows) and gives the number of rows it changed.
  std::expected<std::int64_t, StoreError> execute();

  // Column reads of the current row, 0-based.
  std::expected<std::string, StoreError> column_text(int index);
  std::expected<std::int64_t, StoreError> column_int(int index);
  std::expected<Bytes, StoreError> column_blob(int index);

 private:
  Stmt(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  std::expected<void, StoreError> check_bind(int rc);
  StoreError type_error(int index, int actual) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace vtn::sql
