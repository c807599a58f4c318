#include "core-store/sealed_values.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "core-result/pass_on.h"
#include "core-store/store.h"
#include "sqlite_stmt.h"

namespace vtn {
namespace {

// The sealed columns, each with its table.
struct SealedColumn {
  const char* table;
  const char* column;
};
constexpr SealedColumn kSealedColumns[] = {
    {"data_points", "value_enc"},
    {"form_versions", "values_enc"},
    {"form_blobs", "blob_enc"},
};

// Shorter than a nonce and a tag together: no sealed value of any key, so it proves nothing.
constexpr int kShortestSealed = 28;

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

std::expected<bool, StoreError> has_table(sqlite3* db, const char* table) {
  auto st = sql::Stmt::prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  if (!st) return pass_on(st);
  if (auto bound = st->bind_text(1, table); !bound) return pass_on(bound);
  auto step = st->step();
  if (!step) return pass_on(step);
  return *step == sql::Step::Row;
}

}  // namespace

std::expected<bool, StoreError> vault_holds_sealed_values(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) {
    return std::unexpected(StoreError::db("unable to open database file (path contains a NUL byte)", SQLITE_CANTOPEN));
  }
  const std::string c_path(path);
  struct stat st {};
  if (::stat(c_path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
  } else if (!S_ISREG(st.st_mode)) {
    return false;  // a folder in its place holds nothing; opening the store reports it
  }

  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(c_path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, Closer> db(raw);
  if (rc != SQLITE_OK) {
    if (raw == nullptr) return std::unexpected(StoreError::db(sqlite3_errstr(rc), rc));
    return std::unexpected(sql::last_error(raw));
  }
  sqlite3_busy_timeout(raw, 5000);
  for (const auto& [table, column] : kSealedColumns) {
    auto present = has_table(raw, table);
    // Not a database at all: no sealed value in it can ever be opened; opening the store reports it.
    if (!present && present.error().db_error() && (present.error().db_error()->code & 0xff) == SQLITE_NOTADB) return false;
    if (!present) return pass_on(present);
    if (!*present) continue;
    const std::string query = std::string("SELECT 1 FROM ") + table + " WHERE length(" + column + ") >= " +
                              std::to_string(kShortestSealed) + " LIMIT 1";
    auto stmt = sql::Stmt::prepare(raw, query);
    if (!stmt) return pass_on(stmt);
    auto step = stmt->step();
    if (!step) return pass_on(step);
    if (*step == sql::Step::Row) return true;
  }
  return false;
}

std::expected<Store::KeyFit, StoreError> Store::check_key() {
  bool refused = false;
  for (const auto& [table, column] : kSealedColumns) {
    // The shortest value of each kind is the cheapest to open; one that opens proves the key.
    const std::string query = std::string("SELECT ") + column + " FROM " + table + " WHERE length(" + column +
                              ") >= " + std::to_string(kShortestSealed) + " ORDER BY length(" + column + ") LIMIT 1";
    auto stmt = sql::Stmt::prepare(db_.get(), query);
    if (!stmt) return pass_on(stmt);
    auto step = stmt->step();
    if (!step) return pass_on(step);
    if (*step == sql::Step::Done) continue;
    auto sealed = stmt->column_blob(0);
    if (!sealed) return pass_on(sealed);
    if (sealer_.open(*sealed)) return KeyFit::Opens;
    refused = true;
  }
  return refused ? KeyFit::DoesNotOpen : KeyFit::NothingSealed;
}

}  // namespace vtn
