#include "sqlite_stmt.h"

#include <limits>
#include <utility>

#include "core-result/pass_on.h"
#include "core-text/utf8.h"

namespace vtn::sql {

namespace {

// A non-null pointer for empty inputs: SQLite binds a null pointer as SQL NULL, not as "" or X''.
constexpr char kEmpty[1] = {0};

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

}  // namespace

StoreError last_error(sqlite3* db) {
  return StoreError::db(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

StoreError error_for(sqlite3* db, int rc) {
  // sqlite3_errmsg belongs to the most recent failing call on the connection; with the v2 interfaces
  // that is the call that returned `rc`. Fall back to the generic text if the codes disagree.
  if (db != nullptr && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff)) return last_error(db);
  return StoreError::db(sqlite3_errstr(rc), rc);
}

std::expected<void, StoreError> exec(sqlite3* db, const char* sql) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc == SQLITE_OK) return {};
  int code = sqlite3_extended_errcode(db);
  std::string text = msg != nullptr ? std::string(msg) : std::string(sqlite3_errstr(rc));
  sqlite3_free(msg);
  return std::unexpected(StoreError::db(std::move(text), code));
}

std::expected<Stmt, StoreError> Stmt::prepare(sqlite3* db, std::string_view sql) {
  if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::unexpected(StoreError::db(sqlite3_errstr(SQLITE_TOOBIG), SQLITE_TOOBIG));
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    StoreError err = error_for(db, rc);
    sqlite3_finalize(stmt);
    return std::unexpected(std::move(err));
  }
  if (stmt == nullptr) {
    // Only white space or a comment: nothing to run. Our statements are fixed, so this is a misuse.
    return std::unexpected(StoreError::db("empty SQL statement", SQLITE_MISUSE));
  }
  return Stmt(db, stmt);
}

Stmt::Stmt(Stmt&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      lent_(std::exchange(other.lent_, nullptr)) {}

Stmt::~Stmt() {
  if (stmt_ == nullptr) return;
  if (lent_ == nullptr) {
    sqlite3_finalize(stmt_);
    return;
  }
  // Back to the cache: the reset ends the statement's read of the file, the cleared parameters drop the
  // caller's data that was bound without a copy.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  *lent_ = false;
}

std::expected<Stmt, StoreError> StatementCache::prepare(std::string_view sql) {
  Entry* victim = nullptr;
  bool same_text_lent = false;
  for (std::size_t i = 0; i < size_; ++i) {
    Entry& e = entries_[i];
    if (e.sql == sql) {
      if (!e.lent) {
        e.lent = true;
        e.used = ++clock_;
        return Stmt(db_, e.stmt, &e.lent);
      }
      same_text_lent = true;
    }
    if (!e.lent && (victim == nullptr || e.used < victim->used)) victim = &e;
  }
  auto fresh = Stmt::prepare(db_, sql);
  if (!fresh || same_text_lent) return fresh;  // a nested use keeps its statement to itself
  if (size_ < kCapacity) {
    victim = &entries_[size_++];
  } else if (victim == nullptr) {
    return fresh;  // every entry is lent: this one stays the operation's own
  } else {
    sqlite3_finalize(victim->stmt);
  }
  victim->sql.assign(sql);
  victim->stmt = std::exchange(fresh->stmt_, nullptr);
  victim->lent = true;
  victim->used = ++clock_;
  return Stmt(db_, victim->stmt, &victim->lent);
}

void StatementCache::clear() {
  for (std::size_t i = 0; i < size_; ++i) {
    sqlite3_finalize(entries_[i].stmt);
    entries_[i] = Entry{};
  }
  size_ = 0;
}

std::expected<void, StoreError> Stmt::check_bind(int rc) {
  if (rc == SQLITE_OK) return {};
  return std::unexpected(error_for(db_, rc));
}

std::expected<void, StoreError> Stmt::bind_text(int index, std::string_view text) {
  const char* data = text.data() != nullptr ? text.data() : kEmpty;
  // SQLITE_STATIC: the caller's text lives for the whole operation, which steps before returning.
  return check_bind(sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

std::expected<void, StoreError> Stmt::bind_int(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(stmt_, index, value));
}

std::expected<void, StoreError> Stmt::bind_blob(int index, ByteView bytes) {
  const void* data = bytes.data() != nullptr ? static_cast<const void*>(bytes.data()) : kEmpty;
  return check_bind(sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_STATIC));
}

std::expected<Step, StoreError> Stmt::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return Step::Row;
  if (rc == SQLITE_DONE) return Step::Done;
  return std::unexpected(error_for(db_, rc));
}

std::expected<std::int64_t, StoreError> Stmt::execute() {
  for (;;) {
    auto s = step();
    if (!s) return pass_on(s);
    if (*s == Step::Done) break;
  }
  return static_cast<std::int64_t>(sqlite3_changes64(db_));
}

StoreError Stmt::type_error(int index, int actual) const {
  const char* name = sqlite3_column_name(stmt_, index);
  std::string text = "Invalid column type ";
  text += type_name(actual);
  text += " at index: " + std::to_string(index) + ", name: " + (name != nullptr ? name : "");
  return StoreError::db(std::move(text), SQLITE_MISMATCH);
}

std::expected<std::string, StoreError> Stmt::column_text(int index) {
  int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_TEXT) return std::unexpected(type_error(index, type));
  const unsigned char* p = sqlite3_column_text(stmt_, index);
  int n = sqlite3_column_bytes(stmt_, index);
  if (p == nullptr && n > 0) return std::unexpected(last_error(db_));  // out of memory
  std::string out = p != nullptr ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
                                 : std::string();
  if (!is_valid_utf8(out)) {
    return std::unexpected(StoreError::db(
        "Conversion error from type Text at index: " + std::to_string(index) + ", invalid utf-8 sequence",
        SQLITE_MISMATCH));
  }
  return out;
}

std::expected<std::int64_t, StoreError> Stmt::column_int(int index) {
  int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_INTEGER) return std::unexpected(type_error(index, type));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
}

std::expected<Bytes, StoreError> Stmt::column_blob(int index) {
  auto view = column_blob_view(index);
  if (!view) return pass_on(view);
  return Bytes(view->begin(), view->end());
}

std::expected<ByteView, StoreError> Stmt::column_blob_view(int index) {
  int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_BLOB) return std::unexpected(type_error(index, type));
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
  int n = sqlite3_column_bytes(stmt_, index);
  if (p == nullptr) {
    if (n == 0) return ByteView{};  // a zero-length blob reads as a null pointer
    return std::unexpected(last_error(db_));  // out of memory
  }
  return ByteView(p, static_cast<std::size_t>(n));
}

}  // namespace vtn::sql
