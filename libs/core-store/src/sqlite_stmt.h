// The store's one thin layer over the SQLite C API (private to core-store).
//
// A `Stmt` holds one prepared statement for one operation. One it prepared itself is finalized when it goes
// out of scope; one lent by a `StatementCache` is reset and its parameters cleared instead, so neither a row,
// a read lock nor a pointer to the caller's data outlives the operation. Every failure becomes a
// `StoreError::Db` carrying SQLite's own message text and extended result code, read at the moment of the
// failing call.
//
// Column reads are typed strictly: text must be an SQLite TEXT holding valid UTF-8, bytes must be a
// BLOB, integers must be an INTEGER. Any other storage class is a conversion error (`Db`, code
// SQLITE_MISMATCH) rather than a silent coercion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <sqlite3.h>

#include "core-crypto/bytes.h"
#include "core-result/pass_on.h"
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

class StatementCache;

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
  // The BLOB in SQLite's own memory: valid until the next step or reset.
  std::expected<ByteView, StoreError> column_blob_view(int index);

  // The typed read for T: std::string (TEXT), std::int64_t (INTEGER), Bytes or ByteView (BLOB).
  template <typename T>
  std::expected<T, StoreError> column(int index) {
    if constexpr (std::is_same_v<T, std::string>) {
      return column_text(index);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      return column_int(index);
    } else if constexpr (std::is_same_v<T, ByteView>) {
      return column_blob_view(index);
    } else {
      static_assert(std::is_same_v<T, Bytes>, "a column reads as std::string, std::int64_t, Bytes or ByteView");
      return column_blob(index);
    }
  }

  // Columns 0..N-1 of the current row, read left to right. The first column that fails is the
  // error, and the columns after it are not read.
  template <typename... T>
  std::expected<std::tuple<T...>, StoreError> row() {
    std::tuple<T...> out;
    std::optional<StoreError> err;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      auto read = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
        auto v = column<std::tuple_element_t<J, std::tuple<T...>>>(static_cast<int>(J));
        if (!v) {
          err = std::move(v.error());
          return false;
        }
        std::get<J>(out) = std::move(*v);
        return true;
      };
      (void)(... && read(std::integral_constant<std::size_t, I>{}));
    }(std::index_sequence_for<T...>{});
    if (err) return std::unexpected(std::move(*err));
    return out;
  }

  // Steps through every row, reads it as row<T...>() and hands the columns to `fn`, which returns
  // std::expected<void, StoreError>. The first failure (a step, a column or `fn`) ends the walk
  // with that error, so callers never see part of a result.
  template <typename... T, typename Fn>
  std::expected<void, StoreError> for_each_row(Fn&& fn) {
    for (;;) {
      auto s = step();
      if (!s) return pass_on(s);
      if (*s == Step::Done) return {};
      auto cols = row<T...>();
      if (!cols) return pass_on(cols);
      std::expected<void, StoreError> r = std::apply(fn, std::move(*cols));
      if (!r) return r;
    }
  }

 private:
  friend class StatementCache;
  Stmt(sqlite3* db, sqlite3_stmt* stmt, bool* lent = nullptr) : db_(db), stmt_(stmt), lent_(lent) {}
  std::expected<void, StoreError> check_bind(int rc);
  StoreError type_error(int index, int actual) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool* lent_ = nullptr;  // the cache entry's in-use mark when the statement is lent
};

// The prepared statements of one connection, kept by their SQL text: at most kCapacity, the least recently
// used one finalized to make room. It must be cleared (or destroyed) before its connection is closed.
class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 16;

  explicit StatementCache(sqlite3* db) : db_(db) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { clear(); }

  // The cached statement for `sql`, else a newly prepared one that joins the cache. While lent it is not
  // lent again: a nested use of the same text gets a statement of its own.
  std::expected<Stmt, StoreError> prepare(std::string_view sql);
  // Finalizes every statement; none may be lent.
  void clear();
  std::size_t size() const { return size_; }

 private:
  struct Entry {
    std::string sql;
    sqlite3_stmt* stmt = nullptr;
    bool lent = false;
    std::uint64_t used = 0;
  };
  sqlite3* db_;
  std::array<Entry, kCapacity> entries_{};
  std::size_t size_ = 0;
  std::uint64_t clock_ = 0;
};

}  // namespace vtn::sql
