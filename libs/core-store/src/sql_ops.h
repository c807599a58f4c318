// The store's operations over Stmt (private to core-store): a statement prepared or taken from the cache
// with its parameters bound, then run for its changed rows, for one value or for a list of records.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include "core-crypto/bytes.h"
#include "core-result/pass_on.h"
#include "core-store/store_error.h"
#include "sqlite_stmt.h"

namespace vtn::sql {

// A positional parameter: TEXT, INTEGER or BLOB.
using Param = std::variant<std::string_view, std::int64_t, ByteView>;

// Binds `params` to ?1, ?2, ... in order.
inline std::expected<Stmt, StoreError> bind_all(std::expected<Stmt, StoreError> st,
                                                std::initializer_list<Param> params) {
  if (!st) return st;
  int i = 1;
  for (const Param& p : params) {
    std::expected<void, StoreError> r;
    if (const auto* s = std::get_if<std::string_view>(&p)) r = st->bind_text(i, *s);
    else if (const auto* n = std::get_if<std::int64_t>(&p)) r = st->bind_int(i, *n);
    else r = st->bind_blob(i, std::get<ByteView>(p));
    if (!r) return pass_on(r);
    ++i;
  }
  return st;
}

// Prepares `text` (a statement of the operation's own) and binds `params`.
inline std::expected<Stmt, StoreError> prepare(sqlite3* db, std::string_view text,
                                               std::initializer_list<Param> params) {
  return bind_all(Stmt::prepare(db, text), params);
}

// Takes `text` from the cache (preparing it on first use) and binds `params`.
inline std::expected<Stmt, StoreError> prepare(StatementCache& cache, std::string_view text,
                                               std::initializer_list<Param> params) {
  return bind_all(cache.prepare(text), params);
}

// Runs one statement without rows and gives the number of rows it changed.
template <typename Source>
std::expected<std::int64_t, StoreError> execute(Source&& db, std::string_view text,
                                                std::initializer_list<Param> params) {
  std::expected<Stmt, StoreError> st = prepare(db, text, params);
  if (!st) return pass_on(st);
  return st->execute();
}

// Runs a query that must give one row and reads its column 0 as T.
template <typename T, typename Source>
std::expected<T, StoreError> query_one(Source&& db, std::string_view text, std::initializer_list<Param> params) {
  std::expected<Stmt, StoreError> st = prepare(db, text, params);
  if (!st) return pass_on(st);
  auto s = st->step();
  if (!s) return pass_on(s);
  if (*s == Step::Done) return std::unexpected(StoreError::db(std::string(kNoRows), 0));
  return st->column<T>(0);
}

// Runs a query and makes each row, read as columns of types T..., into an R with `make`, which gives
// an R or, where it can fail, a std::expected<R, StoreError>. Any failure is the whole answer.
template <typename R, typename... T, typename Source, typename Make>
std::expected<std::vector<R>, StoreError> list_rows(Source&& db, std::string_view text,
                                                    std::initializer_list<Param> params, Make make) {
  std::expected<Stmt, StoreError> st = prepare(db, text, params);
  if (!st) return pass_on(st);
  std::vector<R> out;
  auto walked = st->for_each_row<T...>([&](T... cols) -> std::expected<void, StoreError> {
    auto made = make(std::move(cols)...);
    if constexpr (std::is_same_v<decltype(made), R>) {
      out.push_back(std::move(made));
    } else {
      if (!made) return pass_on(made);
      out.push_back(std::move(*made));
    }
    return {};
  });
  if (!walked) return pass_on(walked);
  return out;
}

}  // namespace vtn::sql
