#include "core-store/store.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <variant>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "core-crypto/signing.h"
#include "core-result/pass_on.h"
#include "core-text/utf8.h"
#include "private_file.h"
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

// A positional parameter: TEXT, INTEGER or BLOB.
using Param = std::variant<std::string_view, std::int64_t, ByteView>;

// Binds `params` to ?1, ?2, ... in order.
std::expected<sql::Stmt, StoreError> bind_all(std::expected<sql::Stmt, StoreError> st,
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

// Prepares `sql` (a statement of the operation's own) and binds `params`.
std::expected<sql::Stmt, StoreError> prepare(sqlite3* db, std::string_view text,
                                             std::initializer_list<Param> params) {
  return bind_all(sql::Stmt::prepare(db, text), params);
}

// Takes `sql` from the cache (preparing it on first use) and binds `params`.
std::expected<sql::Stmt, StoreError> prepare(sql::StatementCache& cache, std::string_view text,
                                             std::initializer_list<Param> params) {
  return bind_all(cache.prepare(text), params);
}

// Runs one statement without rows and gives the number of rows it changed.
template <typename Source>
std::expected<std::int64_t, StoreError> execute(Source&& db, std::string_view text,
                                                std::initializer_list<Param> params) {
  std::expected<sql::Stmt, StoreError> st = prepare(db, text, params);
  if (!st) return pass_on(st);
  return st->execute();
}

// Runs a query that must give one row and reads its column 0 as T.
template <typename T, typename Source>
std::expected<T, StoreError> query_one(Source&& db, std::string_view text, std::initializer_list<Param> params) {
  std::expected<sql::Stmt, StoreError> st = prepare(db, text, params);
  if (!st) return pass_on(st);
  auto s = st->step();
  if (!s) return pass_on(s);
  if (*s == sql::Step::Done) return std::unexpected(StoreError::db(std::string(sql::kNoRows), 0));
  return st->column<T>(0);
}

// Runs a query and makes each row, read as columns of types T..., into an R with `make`, which gives
// an R or, where it can fail, a std::expected<R, StoreError>. Any failure is the whole answer.
template <typename R, typename... T, typename Source, typename Make>
std::expected<std::vector<R>, StoreError> list_rows(Source&& db, std::string_view text,
                                                    std::initializer_list<Param> params, Make make) {
  std::expected<sql::Stmt, StoreError> st = prepare(db, text, params);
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

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;  // everything else, non-ASCII included, as its own bytes
        }
    }
  }
  out += '"';
}

// SAX reader for the values JSON: exactly one object whose members are all strings. Anything else
// (another top-level value, a nested value, a number, a syntax error) stops the parse.
class ValuesReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::map<std::string, std::string> values;

  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  bool number_integer(number_integer_t) override { return false; }
  bool number_unsigned(number_unsigned_t) override { return false; }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool binary(binary_t&) override { return false; }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool start_object(std::size_t) override {
    if (depth_ != 0 || seen_object_) return false;
    depth_ = 1;
    seen_object_ = true;
    return true;
  }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool string(string_t& v) override {
    if (depth_ != 1) return false;
    values.insert_or_assign(std::move(key_), std::move(v));  // a repeated key: the last one wins
    key_.clear();
    return true;
  }
  bool end_object() override {
    depth_ = 0;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  int depth_ = 0;
  bool seen_object_ = false;
  std::string key_;
};

std::expected<std::map<std::string, std::string>, StoreError> parse_values_json(const Bytes& plain) {
  std::string_view text(reinterpret_cast<const char*>(plain.data()), plain.size());
  // nlohmann skips a leading byte-order mark; a standard JSON reader does not, and neither do we.
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(StoreError::utf8());
  ValuesReader reader;
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) return std::unexpected(StoreError::utf8());
  return std::move(reader.values);
}

}  // namespace

std::string values_json(const std::map<std::string, std::string>& values) {
  // std::map<std::string, ...> orders keys by std::string's compare: unsigned byte order.
  std::string out = "{";
  bool first = true;
  for (const auto& [k, v] : values) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, k);
    out += ':';
    append_json_string(out, v);
  }
  out += '}';
  return out;
}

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
  return execute(*statements_,
                 "INSERT INTO profiles(id, name) VALUES(?1, ?2) ON CONFLICT(id) DO UPDATE SET name = excluded.name",
                 {profile.id, profile.name});
}

std::expected<std::vector<Profile>, StoreError> Store::list_profiles() {
  return list_rows<Profile, std::string, std::string>(
      *statements_, "SELECT id, name FROM profiles ORDER BY name", {},
      [](std::string id, std::string name) { return Profile{std::move(id), std::move(name)}; });
}

std::expected<std::int64_t, StoreError> Store::delete_profile(std::string_view profile_id) {
  sqlite3* db = db_.get();
  auto tx = begin_transaction();
  if (!tx) return pass_on(tx);
  // Collected in full first, so the select is finalized before anything is deleted.
  auto instance_ids = list_rows<std::string, std::string>(
      db, "SELECT id FROM form_instances WHERE profile_id = ?1", {profile_id}, [](std::string id) { return id; });
  if (!instance_ids) return pass_on(instance_ids);
  for (const std::string& id : *instance_ids) {
    VTN_TRY(execute(db, "DELETE FROM form_blobs WHERE instance_id = ?1", {id}));
    VTN_TRY(execute(db, "DELETE FROM form_versions WHERE instance_id = ?1", {id}));
    VTN_TRY(execute(db, "DELETE FROM history_events WHERE instance_id = ?1", {id}));
    VTN_TRY(execute(db, "DELETE FROM signatures WHERE instance_id = ?1", {id}));
  }
  VTN_TRY(execute(db, "DELETE FROM form_instances WHERE profile_id = ?1", {profile_id}));
  auto deleted = execute(db, "DELETE FROM data_points WHERE profile_id = ?1", {profile_id});
  if (!deleted) return deleted;
  VTN_TRY(execute(db, "DELETE FROM profiles WHERE id = ?1", {profile_id}));
  VTN_TRY(tx->commit());
  return deleted;
}

std::expected<std::int64_t, StoreError> Store::upsert_data_point_at(std::string_view profile_id, const DataPoint& dp,
                                                                    std::int64_t updated_at) {
  Bytes sealed = sealer_.seal(as_bytes(dp.value));
  return execute(*statements_,
                 "INSERT INTO data_points(profile_id, key, value_enc, updated_at) VALUES(?1, ?2, ?3, ?4) "
                 "ON CONFLICT(profile_id, key) DO UPDATE SET value_enc = excluded.value_enc, "
                 "updated_at = excluded.updated_at",
                 {profile_id, std::string_view(dp.key), ByteView(sealed), updated_at});
}

std::expected<std::int64_t, StoreError> Store::upsert_data_point(std::string_view profile_id, const DataPoint& dp) {
  return upsert_data_point_at(profile_id, dp, 0);
}

std::expected<std::int64_t, StoreError> Store::delete_data_point(std::string_view profile_id, std::string_view key) {
  return execute(*statements_, "DELETE FROM data_points WHERE profile_id = ?1 AND key = ?2", {profile_id, key});
}

std::expected<std::vector<DataPoint>, StoreError> Store::list_data_points(std::string_view profile_id) {
  return list_rows<DataPoint, std::string, ByteView>(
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

// ---- Saved forms ----

std::expected<std::int64_t, StoreError> Store::create_instance(std::string_view instance_id,
                                                               std::string_view profile_id,
                                                               std::string_view entry_id, std::int64_t created_at) {
  return execute(*statements_,
                 "INSERT INTO form_instances(id, profile_id, entry_id, created_at) VALUES(?1, ?2, ?3, ?4) "
                 "ON CONFLICT(id) DO NOTHING",
                 {instance_id, profile_id, entry_id, created_at});
}

std::expected<std::vector<InstanceRow>, StoreError> Store::list_instances(std::string_view profile_id) {
  return list_rows<InstanceRow, std::string, std::string, std::string>(
      *statements_, "SELECT id, profile_id, entry_id FROM form_instances WHERE profile_id = ?1 ORDER BY created_at DESC",
      {profile_id}, [](std::string id, std::string pid, std::string eid) {
        return InstanceRow{std::move(id), std::move(pid), std::move(eid)};
      });
}

std::expected<std::int64_t, StoreError> Store::save_version(std::string_view instance_id,
                                                            const std::map<std::string, std::string>& values,
                                                            std::int64_t created_at) {
  auto next = query_one<std::int64_t>(
      *statements_, "SELECT COALESCE(MAX(version_no), 0) + 1 FROM form_versions WHERE instance_id = ?1", {instance_id});
  if (!next) return next;
  std::string json = values_json(values);
  Bytes sealed = sealer_.seal(as_bytes(json));
  VTN_TRY(execute(*statements_,
                  "INSERT INTO form_versions(instance_id, version_no, values_enc, created_at) VALUES(?1, ?2, ?3, ?4)",
                  {instance_id, *next, ByteView(sealed), created_at}));
  return next;
}

std::expected<std::vector<FormVersion>, StoreError> Store::list_versions(std::string_view instance_id) {
  return list_rows<FormVersion, std::int64_t, std::int64_t>(
      *statements_, "SELECT version_no, created_at FROM form_versions WHERE instance_id = ?1 ORDER BY version_no",
      {instance_id}, [](std::int64_t no, std::int64_t at) { return FormVersion{no, at}; });
}

std::expected<std::map<std::string, std::string>, StoreError> Store::load_version_values(std::string_view instance_id,
                                                                                          std::int64_t version_no) {
  auto sealed = query_one<Bytes>(*statements_,
                                 "SELECT values_enc FROM form_versions WHERE instance_id = ?1 AND version_no = ?2",
                                 {instance_id, version_no});
  if (!sealed) return pass_on(sealed);
  auto plain = sealer_.open(*sealed);
  if (!plain) return std::unexpected(StoreError::crypto(plain.error()));
  return parse_values_json(*plain);
}

std::expected<std::int64_t, StoreError> Store::save_blob(std::string_view instance_id, std::int64_t version_no,
                                                         ByteView document) {
  Bytes sealed = sealer_.seal(document);
  return execute(*statements_,
                 "INSERT INTO form_blobs(instance_id, version_no, blob_enc) VALUES(?1, ?2, ?3) "
                 "ON CONFLICT(instance_id, version_no) DO UPDATE SET blob_enc = excluded.blob_enc",
                 {instance_id, version_no, ByteView(sealed)});
}

std::expected<Bytes, StoreError> Store::load_blob(std::string_view instance_id, std::int64_t version_no) {
  auto sealed = query_one<Bytes>(*statements_,
                                 "SELECT blob_enc FROM form_blobs WHERE instance_id = ?1 AND version_no = ?2",
                                 {instance_id, version_no});
  if (!sealed) return pass_on(sealed);
  auto plain = sealer_.open(*sealed);
  if (!plain) return std::unexpected(StoreError::crypto(plain.error()));
  return std::move(*plain);
}

std::expected<std::int64_t, StoreError> Store::add_event(std::string_view instance_id, std::string_view kind,
                                                         std::int64_t at) {
  return execute(*statements_, "INSERT INTO history_events(instance_id, kind, at) VALUES(?1, ?2, ?3)",
                 {instance_id, kind, at});
}

std::expected<std::int64_t, StoreError> Store::count_events(std::string_view instance_id, std::string_view kind) {
  return query_one<std::int64_t>(
      *statements_, "SELECT COUNT(*) FROM history_events WHERE instance_id = ?1 AND kind = ?2", {instance_id, kind});
}

std::expected<std::int64_t, StoreError> Store::save_signature(std::string_view instance_id,
                                                              const SignatureRecord& sig) {
  return execute(*statements_,
                 "INSERT INTO signatures(instance_id, version_no, signer_public, signature, alg, created_at) "
                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
                 "ON CONFLICT(instance_id, version_no, signer_public) DO UPDATE SET signature = excluded.signature, "
                 "created_at = excluded.created_at",
                 {instance_id, sig.version_no, std::string_view(sig.signer_public), std::string_view(sig.signature),
                  std::string_view(sig.alg), sig.created_at});
}

std::expected<std::vector<SignatureRecord>, StoreError> Store::list_signatures(std::string_view instance_id) {
  return list_rows<SignatureRecord, std::int64_t, std::string, std::string, std::string, std::int64_t>(
      *statements_,
      "SELECT version_no, signer_public, signature, alg, created_at FROM signatures "
      "WHERE instance_id = ?1 ORDER BY version_no DESC",
      {instance_id}, [](std::int64_t no, std::string signer, std::string signature, std::string alg, std::int64_t at) {
        return SignatureRecord{no, std::move(signer), std::move(signature), std::move(alg), at};
      });
}

// ---- Companion host queries ----

std::expected<std::vector<TimedDataPoint>, StoreError> Store::list_data_points_timed(std::string_view profile_id) {
  return list_rows<TimedDataPoint, std::string, ByteView, std::int64_t>(
      *statements_, "SELECT key, value_enc, updated_at FROM data_points WHERE profile_id = ?1 ORDER BY key", {profile_id},
      [this](std::string key, ByteView sealed, std::int64_t at) -> std::expected<TimedDataPoint, StoreError> {
        auto value = open_text(sealed);
        if (!value) return pass_on(value);
        return TimedDataPoint{std::move(key), std::move(*value), at};
      });
}

std::expected<std::map<std::string, std::int64_t>, StoreError> Store::data_point_counts() {
  auto st = prepare(*statements_, "SELECT profile_id, COUNT(*) FROM data_points GROUP BY profile_id", {});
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
      std::expected<sql::Stmt, StoreError> st = prepare(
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
