#include "core-store/store.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <sqlite3.h>

#include "core-result/pass_on.h"
#include "core-text/utf8.h"
#include "private_file.h"
#include "sql_ops.h"
#include "sqlite_stmt.h"

namespace vtn {

namespace {

// READWRITE | CREATE | URI | NOMUTEX.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(kOpenFlags == 0x8046);
constexpr int kBusyTimeoutMs = 5000;

// The schema batch, run as one batch at every open; both programs rely on these exact tables.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS profiles( id TEXT PRIMARY KEY, name TEXT NOT NULL );"
    "CREATE TABLE IF NOT EXISTS data_points( profile_id TEXT NOT NULL, key TEXT NOT NULL, value_enc BLOB NOT NULL, updated_at INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(profile_id, key), FOREIGN KEY(profile_id) REFERENCES profiles(id) );"
    "CREATE TABLE IF NOT EXISTS form_instances( id TEXT PRIMARY KEY, profile_id TEXT NOT NULL, entry_id TEXT NOT NULL, created_at INTEGER NOT NULL );"
    "CREATE TABLE IF NOT EXISTS form_versions( instance_id TEXT NOT NULL, version_no INTEGER NOT NULL, values_enc BLOB NOT NULL, created_at INTEGER NOT NULL, PRIMARY KEY(instance_id, version_no) );"
    "CREATE TABLE IF NOT EXISTS form_blobs( instance_id TEXT NOT NULL, version_no INTEGER NOT NULL, blob_enc BLOB NOT NULL, PRIMARY KEY(instance_id, version_no) );"
    "CREATE TABLE IF NOT EXISTS history_events( instance_id TEXT NOT NULL, kind TEXT NOT NULL, at INTEGER NOT NULL );"
    "CREATE TABLE IF NOT EXISTS signatures( instance_id TEXT NOT NULL, version_no INTEGER NOT NULL, signer_public TEXT NOT NULL, signature TEXT NOT NULL, alg TEXT NOT NULL, created_at INTEGER NOT NULL, PRIMARY KEY(instance_id, version_no, signer_public) );";

// The one migration; its outcome is ignored (it fails on every vault that has the column already).
constexpr const char* kAddUpdatedAt = "ALTER TABLE data_points ADD COLUMN updated_at INTEGER NOT NULL DEFAULT 0";

}  // namespace

void Store::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Store::Transaction::Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

// SQLite may have rolled back by itself after some errors; then there is nothing left to end. A
// transaction that stays open after ROLLBACK would swallow every later write of the program, which
// therefore ends here rather than carry on.
Store::Transaction::~Transaction() {
  if (db_ == nullptr || sqlite3_get_autocommit(db_) != 0) return;
  (void)sql::exec(db_, "ROLLBACK");
  if (sqlite3_get_autocommit(db_) == 0) {
    std::fprintf(stderr, "vault: a transaction could not be rolled back: %s\n", sqlite3_errmsg(db_));
    std::abort();
  }
}

std::expected<void, StoreError> Store::Transaction::commit() {
  if (db_ == nullptr) return {};
  // A COMMIT that meets the other program's lock fails and leaves the transaction open; the
  // destructor then rolls it back.
  VTN_TRY(sql::exec(db_, "COMMIT"));
  db_ = nullptr;
  return {};
}

std::expected<Store::Transaction, StoreError> Store::begin_transaction() {
  VTN_TRY(sql::exec(db_.get(), "BEGIN DEFERRED"));
  return Transaction(db_.get());
}

Store::Store(sqlite3* db, const Key32& key)
    : db_(db), statements_(std::make_unique<sql::StatementCache>(db)), sealer_(key) {}

Store::Store(Store&& other) noexcept = default;

Store& Store::operator=(Store&& other) noexcept {
  if (this != &other) {
    statements_.reset();  // the old connection's statements go before the connection does
    db_ = std::move(other.db_);
    statements_ = std::move(other.statements_);
    sealer_ = std::move(other.sealer_);
    checked_ = std::move(other.checked_);
  }
  return *this;
}

Store::~Store() = default;

std::expected<Store, StoreError> Store::open_store(std::string_view path, const Key32& key) {
  // The path goes to SQLite as its own bytes; only an embedded NUL cannot be passed through.
  if (path.find('\0') != std::string_view::npos) {
    return std::unexpected(
        StoreError::db("unable to open database file (path contains a NUL byte)", SQLITE_CANTOPEN));
  }
  std::string c_path(path);
  sql::create_private_if_missing(c_path);
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(c_path.c_str(), &raw, kOpenFlags, nullptr);
  std::unique_ptr<sqlite3, Closer> db(raw);
  if (rc != SQLITE_OK) {
    if (raw == nullptr) return std::unexpected(StoreError::db(sqlite3_errstr(rc), rc));
    return std::unexpected(sql::last_error(raw));
  }
  rc = sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  if (rc != SQLITE_OK) return std::unexpected(sql::error_for(raw, rc));
  // Debian builds SQLite with foreign keys off by default; the store requires them on. The store issues
  // no PRAGMA, so enforcement is switched on through the connection's configuration instead.
  int fkeys = 0;
  rc = sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &fkeys);
  if (rc != SQLITE_OK) return std::unexpected(sql::error_for(raw, rc));
  if (fkeys != 1) {
    return std::unexpected(StoreError::db("foreign key enforcement is not available in this SQLite", SQLITE_ERROR));
  }
  VTN_TRY(sql::exec(raw, kSchema));
  (void)sql::exec(raw, kAddUpdatedAt);
  return Store(db.release(), key);
}

std::expected<std::int64_t, StoreError> Store::upsert_profile(const Profile& profile) {
  return sql::execute(
      *statements_, "INSERT INTO profiles(id, name) VALUES(?1, ?2) ON CONFLICT(id) DO UPDATE SET name = excluded.name",
      {profile.id, profile.name});
}

std::expected<std::vector<Profile>, StoreError> Store::list_profiles() {
  return sql::list_rows<Profile, std::string, std::string>(
      *statements_, "SELECT id, name FROM profiles ORDER BY name", {},
      [](std::string id, std::string name) { return Profile{std::move(id), std::move(name)}; });
}

std::expected<std::int64_t, StoreError> Store::delete_profile(std::string_view profile_id) {
  sqlite3* db = db_.get();
  auto tx = begin_transaction();
  if (!tx) return pass_on(tx);
  // Collected in full first, so the select is finalized before anything is deleted.
  auto instance_ids = sql::list_rows<std::string, std::string>(
      db, "SELECT id FROM form_instances WHERE profile_id = ?1", {profile_id}, [](std::string id) { return id; });
  if (!instance_ids) return pass_on(instance_ids);
  for (const std::string& id : *instance_ids) {
    VTN_TRY(sql::execute(db, "DELETE FROM form_blobs WHERE instance_id = ?1", {id}));
    VTN_TRY(sql::execute(db, "DELETE FROM form_versions WHERE instance_id = ?1", {id}));
    VTN_TRY(sql::execute(db, "DELETE FROM history_events WHERE instance_id = ?1", {id}));
    VTN_TRY(sql::execute(db, "DELETE FROM signatures WHERE instance_id = ?1", {id}));
  }
  VTN_TRY(sql::execute(db, "DELETE FROM form_instances WHERE profile_id = ?1", {profile_id}));
  auto deleted = sql::execute(db, "DELETE FROM data_points WHERE profile_id = ?1", {profile_id});
  if (!deleted) return deleted;
  VTN_TRY(sql::execute(db, "DELETE FROM profiles WHERE id = ?1", {profile_id}));
  VTN_TRY(tx->commit());
  return deleted;
}

std::expected<std::int64_t, StoreError> Store::upsert_data_point_at(std::string_view profile_id, const DataPoint& dp,
                                                                    std::int64_t updated_at) {
  Bytes sealed = sealer_.seal(as_bytes(dp.value));
  return sql::execute(*statements_,
                      "INSERT INTO data_points(profile_id, key, value_enc, updated_at) VALUES(?1, ?2, ?3, ?4) "
                      "ON CONFLICT(profile_id, key) DO UPDATE SET value_enc = excluded.value_enc, "
                      "updated_at = excluded.updated_at",
                      {profile_id, std::string_view(dp.key), ByteView(sealed), updated_at});
}

std::expected<std::int64_t, StoreError> Store::upsert_data_point(std::string_view profile_id, const DataPoint& dp) {
  return upsert_data_point_at(profile_id, dp, 0);
}

std::expected<std::int64_t, StoreError> Store::delete_data_point(std::string_view profile_id, std::string_view key) {
  return sql::execute(*statements_, "DELETE FROM data_points WHERE profile_id = ?1 AND key = ?2", {profile_id, key});
}

std::expected<std::vector<DataPoint>, StoreError> Store::list_data_points(std::string_view profile_id) {
  return sql::list_rows<DataPoint, std::string, ByteView>(
      *statements_, "SELECT key, value_enc FROM data_points WHERE profile_id = ?1 ORDER BY key", {profile_id},
      [this](std::string key, ByteView sealed) -> std::expected<DataPoint, StoreError> {
        auto value = open_text(sealed);
        if (!value) return pass_on(value);
        return DataPoint{std::move(key), std::move(*value)};
      });
}

std::expected<std::map<std::string, std::string>, StoreError> Store::profile_values(std::string_view profile_id) {
  auto list = list_data_points(profile_id);
  if (!list) return pass_on(list);
  std::map<std::string, std::string> out;
  for (DataPoint& dp : *list) out.insert_or_assign(std::move(dp.key), std::move(dp.value));
  return out;
}

std::expected<std::string, StoreError> Store::open_text(ByteView sealed) const {
  auto text = sealer_.open_string(sealed);
  if (!text) return std::unexpected(StoreError::crypto(text.error()));
  if (!is_valid_utf8(*text)) return std::unexpected(StoreError::utf8());
  return std::move(*text);
}

// ---- Companion host queries ----

std::expected<std::vector<TimedDataPoint>, StoreError> Store::list_data_points_timed(std::string_view profile_id) {
  return sql::list_rows<TimedDataPoint, std::string, ByteView, std::int64_t>(
      *statements_, "SELECT key, value_enc, updated_at FROM data_points WHERE profile_id = ?1 ORDER BY key",
      {profile_id},
      [this](std::string key, ByteView sealed, std::int64_t at) -> std::expected<TimedDataPoint, StoreError> {
        auto value = open_text(sealed);
        if (!value) return pass_on(value);
        return TimedDataPoint{std::move(key), std::move(*value), at};
      });
}

std::expected<std::map<std::string, std::int64_t>, StoreError> Store::data_point_counts() {
  auto st = sql::prepare(*statements_, "SELECT profile_id, COUNT(*) FROM data_points GROUP BY profile_id", {});
  if (!st) return pass_on(st);
  std::map<std::string, std::int64_t> out;
  auto walked = st->for_each_row<std::string, std::int64_t>(
      [&](std::string id, std::int64_t n) -> std::expected<void, StoreError> {
        out.insert_or_assign(std::move(id), n);
        return {};
      });
  if (!walked) return pass_on(walked);
  return out;
}

namespace {

// Profiles whose checks are kept at once; more start the set afresh.
constexpr std::size_t kCheckedProfiles = 64;

// Failures that the stored bytes alone decide; a Db failure (a lock, say) may pass and is never kept.
bool depends_on_bytes_alone(const StoreError& e) { return e.kind() != StoreError::Kind::Db; }

}  // namespace

// Where the file stands: the main database's data version, which moves with every change committed to it,
// by this connection or by another program, and is brought up to date whenever this connection takes its
// read lock (so, read just after a statement, it tells the state that statement saw); and this connection's
// count of changed rows, which moves with its own writes even before they are committed.
std::optional<Store::DataStamp> Store::data_stamp() const {
  unsigned version = 0;
  if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return std::nullopt;
  return DataStamp{version, static_cast<std::int64_t>(sqlite3_total_changes64(db_.get()))};
}

std::expected<std::optional<std::string>, StoreError> Store::profile_value(std::string_view profile_id,
                                                                           std::string_view key) {
  if (auto checked = checked_.by_profile.find(profile_id); checked != checked_.by_profile.end()) {
    std::optional<Bytes> sealed;
    bool readable = true;
    {
      std::expected<sql::Stmt, StoreError> st = sql::prepare(
          *statements_, "SELECT value_enc FROM data_points WHERE profile_id = ?1 AND key = ?2", {profile_id, key});
      if (!st) return pass_on(st);
      auto step = st->step();
      if (!step) return pass_on(step);
      if (*step == sql::Step::Row) {
        auto b = st->column_blob(0);
        if (b) sealed = std::move(*b);
        else readable = false;
      }
    }  // the statement is reset here, before the stamp is read
    if (readable && data_stamp() == checked_.stamp) {
      if (checked->second) return std::unexpected(*checked->second);
      if (!sealed) return std::optional<std::string>();
      auto value = open_text(*sealed);
      if (value) return std::optional<std::string>(std::move(*value));
    }
    // The file changed, or this row reads otherwise than before: open everything again.
  }
  auto points = list_data_points(profile_id);
  const auto stamp = data_stamp();
  if (!stamp || *stamp != checked_.stamp || checked_.by_profile.size() >= kCheckedProfiles) {
    checked_.by_profile.clear();
    checked_.stamp = stamp.value_or(DataStamp{});
  }
  if (stamp && (points || depends_on_bytes_alone(points.error()))) {
    checked_.by_profile.insert_or_assign(std::string(profile_id), points ? std::nullopt
                                                                         : std::optional<StoreError>(points.error()));
  } else {
    checked_.by_profile.erase(std::string(profile_id));
  }
  if (!points) return pass_on(points);
  for (DataPoint& dp : *points) {
    if (dp.key == key) return std::optional<std::string>(std::move(dp.value));
  }
  return std::optional<std::string>();
}

}  // namespace vtn
