// The vault store: one SQLite connection to vault.db and the 32-byte vault key.
// Every sealed column (value_enc, values_enc, blob_enc) is sealed and opened with that key.
// Statements are prepared once and kept in a cache of at most 16, cleared with the connection; each
// operation resets the statement it ran, so no row or read lock outlives it.
// A Store must not be used by two threads at once.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core-crypto/bytes.h"
#include "core-crypto/seal.h"
#include "core-store/store_error.h"
#include "core-store/records.h"
#include "core-store/values_json.h"  // what save_version seals

struct sqlite3;

namespace vtn {

namespace sql {
class StatementCache;
}

class Store {
 public:
  // Several writes as one: nothing is kept unless commit() succeeds. A Transaction that leaves scope
  // uncommitted (an error returned early, an exception) rolls everything back, so no exit leaves it open.
  // One at a time per store; the Store must outlive it.
  class Transaction {
   public:
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    std::expected<void, StoreError> commit();

   private:
    friend class Store;
    explicit Transaction(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;  // null once committed or moved from
  };

  // `path` is taken as its own bytes (no conversion); ":memory:" gives a private in-memory database.
  static std::expected<Store, StoreError> open_store(std::string_view path, const Key32& key);

  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  ~Store();

  // "BEGIN DEFERRED"; fails while another transaction of this store is open.
  std::expected<Transaction, StoreError> begin_transaction();

  // Profiles and data points.
  std::expected<std::int64_t, StoreError> upsert_profile(const Profile& profile);
  std::expected<std::vector<Profile>, StoreError> list_profiles();
  std::expected<std::int64_t, StoreError> delete_profile(std::string_view profile_id);
  std::expected<std::int64_t, StoreError> upsert_data_point_at(std::string_view profile_id, const DataPoint& dp,
                                                               std::int64_t updated_at);
  std::expected<std::int64_t, StoreError> upsert_data_point(std::string_view profile_id, const DataPoint& dp);
  std::expected<std::int64_t, StoreError> delete_data_point(std::string_view profile_id, std::string_view key);
  std::expected<std::vector<DataPoint>, StoreError> list_data_points(std::string_view profile_id);
  std::expected<std::map<std::string, std::string>, StoreError> profile_values(std::string_view profile_id);
  std::expected<std::string, StoreError> open_text(ByteView sealed) const;

  // Saved forms: instances, versions, documents, history, signatures.
  std::expected<std::int64_t, StoreError> create_instance(std::string_view instance_id, std::string_view profile_id,
                                                          std::string_view entry_id, std::int64_t created_at);
  std::expected<std::vector<InstanceRow>, StoreError> list_instances(std::string_view profile_id);
  std::expected<std::int64_t, StoreError> save_version(std::string_view instance_id,
                                                       const std::map<std::string, std::string>& values,
                                                       std::int64_t created_at);
  std::expected<std::vector<FormVersion>, StoreError> list_versions(std::string_view instance_id);
  std::expected<std::map<std::string, std::string>, StoreError> load_version_values(std::string_view instance_id,
                                                                                     std::int64_t version_no);
  std::expected<std::int64_t, StoreError> save_blob(std::string_view instance_id, std::int64_t version_no,
                                                    ByteView document);
  std::expected<Bytes, StoreError> load_blob(std::string_view instance_id, std::int64_t version_no);
  std::expected<std::int64_t, StoreError> add_event(std::string_view instance_id, std::string_view kind,
                                                    std::int64_t at);
  std::expected<std::int64_t, StoreError> count_events(std::string_view instance_id, std::string_view kind);
  std::expected<std::int64_t, StoreError> save_signature(std::string_view instance_id, const SignatureRecord& sig);
  std::expected<std::vector<SignatureRecord>, StoreError> list_signatures(std::string_view instance_id);
  // In one statement, what list_instances, list_versions, load_version_values of the latest version,
  // count_events of `event_kind` and list_signatures tell of each instance: newest first as list_instances
  // gives them, an instance without any version left out. The first version that does not open fails the whole.
  std::expected<std::vector<InstanceSummary>, StoreError> list_instance_summaries(std::string_view profile_id,
                                                                                  std::string_view event_kind);

  // Whether the store's key fits the vault: it opens the shortest sealed value of a kind the vault holds
  // (data point, form version, document), opens none of them, or there is no sealed value to judge by.
  enum class KeyFit { Opens, DoesNotOpen, NothingSealed };
  std::expected<KeyFit, StoreError> check_key();

  // Companion host queries.
  std::expected<std::vector<TimedDataPoint>, StoreError> list_data_points_timed(std::string_view profile_id);
  std::expected<std::map<std::string, std::int64_t>, StoreError> data_point_counts();
  // The opened value under `key` of the profile, or nothing when it has no such data point. Fails exactly
  // as profile_values of the profile would (the first value in key order that does not open), but reads
  // one row while the file is unchanged since the profile's values were last all opened.
  std::expected<std::optional<std::string>, StoreError> profile_value(std::string_view profile_id,
                                                                      std::string_view key);

 private:
  Store(sqlite3* db, const Key32& key);
  // A version's sealed values, opened and read as the values JSON.
  std::expected<std::map<std::string, std::string>, StoreError> open_values(ByteView sealed) const;
  // The state of the file that the last read saw.
  struct DataStamp {
    unsigned version = 0;
    std::int64_t own_changes = 0;
    bool operator==(const DataStamp&) const = default;
  };
  std::optional<DataStamp> data_stamp() const;
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  std::unique_ptr<sqlite3, Closer> db_;
  // Declared after db_, so it is cleared before the connection closes.
  std::unique_ptr<sql::StatementCache> statements_;
  Sealer sealer_;  // the vault key, set up once for every value sealed or opened
  // Per profile, what opening all of its values gave (nothing: every value opened; else a failure that the
  // stored bytes alone decide), all seen at one state of the file; stale once the file moves on.
  struct ValueChecks {
    DataStamp stamp;
    std::map<std::string, std::optional<StoreError>, std::less<>> by_profile;
  };
  ValueChecks checked_;
};

}  // namespace vtn
