// The statements the Store runs, as SQLite sees them, against the exact texts the vault format fixes
// (both programs share it). Whitespace inside a statement is free (runs collapse to one space here); every other
// character must be as quoted. An auto-extension puts a statement trace on the Store's connection
// while it is opened, so nothing in the Store is opened up for the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core-store/store.h"
#include "test_util.h"

namespace vtn {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using test::RawDb;
using test::TempDir;

std::vector<std::string> g_trace;
bool g_capture_next = false;
sqlite3* g_db = nullptr;  // the traced connection

std::string collapse(const char* sql) {
  std::string out;
  for (const char* p = sql; *p != '\0'; ++p) {
    if (std::isspace(static_cast<unsigned char>(*p))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += *p;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int on_trace(unsigned, void*, void*, void* x) {
  const char* sql = static_cast<const char*>(x);
  if (sql != nullptr && std::string_view(sql).substr(0, 2) != "--") g_trace.push_back(collapse(sql));  // not triggers
  return 0;
}

// Called by SQLite for every connection opened while registered; traces only the one the test asks for.
int trace_entry(sqlite3* db, const char**, const void*) {
  if (g_capture_next) {
    g_capture_next = false;
    g_db = db;
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, on_trace, nullptr);
  }
  return SQLITE_OK;
}

class Statements : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trace.clear();
    ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(trace_entry)), SQLITE_OK);
  }
  void TearDown() override { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(trace_entry)); }

  Store open_traced(const std::string& path) {
    g_capture_next = true;
    auto s = Store::open_store(path, key_);
    g_capture_next = false;
    if (!s) throw std::runtime_error(s.error().message());
    return std::move(*s);
  }

  // The statements run since the last call.
  std::vector<std::string> take() { return std::exchange(g_trace, {}); }

  Key32 key_{};
};

const char* const kBatch[] = {
    "CREATE TABLE IF NOT EXISTS profiles( id TEXT PRIMARY KEY, name TEXT NOT NULL );",
    "CREATE TABLE IF NOT EXISTS data_points( profile_id TEXT NOT NULL, key TEXT NOT NULL, value_enc BLOB NOT NULL, "
    "updated_at INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(profile_id, key), FOREIGN KEY(profile_id) REFERENCES "
    "profiles(id) );",
    "CREATE TABLE IF NOT EXISTS form_instances( id TEXT PRIMARY KEY, profile_id TEXT NOT NULL, entry_id TEXT NOT "
    "NULL, created_at INTEGER NOT NULL );",
    "CREATE TABLE IF NOT EXISTS form_versions( instance_id TEXT NOT NULL, version_no INTEGER NOT NULL, values_enc "
    "BLOB NOT NULL, created_at INTEGER NOT NULL, PRIMARY KEY(instance_id, version_no) );",
    "CREATE TABLE IF NOT EXISTS form_blobs( instance_id TEXT NOT NULL, version_no INTEGER NOT NULL, blob_enc BLOB NOT "
    "NULL, PRIMARY KEY(instance_id, version_no) );",
    "CREATE TABLE IF NOT EXISTS history_events( instance_id TEXT NOT NULL, kind TEXT NOT NULL, at INTEGER NOT NULL );",
    "CREATE TABLE IF NOT EXISTS signatures( instance_id TEXT NOT NULL, version_no INTEGER NOT NULL, signer_public "
    "TEXT NOT NULL, signature TEXT NOT NULL, alg TEXT NOT NULL, created_at INTEGER NOT NULL, PRIMARY "
    "KEY(instance_id, version_no, signer_public) );",
};
const char* const kAlter = "ALTER TABLE data_points ADD COLUMN updated_at INTEGER NOT NULL DEFAULT 0";

// Opening runs the seven statements of the batch and nothing else that reaches execution: no PRAGMA
// (foreign keys are on all the same). The ALTER fails while it is prepared on a vault that has the
// column, so it shows only on an old vault (next test).
TEST_F(Statements, OpenRunsTheBatchAndNoPragma) {
  TempDir dir;
  const std::string path = dir.file("vault.db");
  for (int round = 0; round < 2; ++round) {  // a new file, then the same file again
    Store s = open_traced(path);
    EXPECT_THAT(take(), ElementsAreArray(kBatch)) << "round " << round;
    auto fk = s.upsert_data_point("nobody", {"k", "v"});
    ASSERT_FALSE(fk);
    EXPECT_EQ(fk.error().message(), "db: FOREIGN KEY constraint failed");
    take();
  }
  Store mem = open_traced(":memory:");
  EXPECT_THAT(take(), ElementsAreArray(kBatch));
}

TEST_F(Statements, OldVaultRunsTheAlterAfterTheBatch) {
  TempDir dir;
  const std::string path = dir.file("vault.db");
  {
    RawDb raw(path);
    raw.exec("CREATE TABLE profiles( id TEXT PRIMARY KEY, name TEXT NOT NULL );"
             "CREATE TABLE data_points( profile_id TEXT NOT NULL, key TEXT NOT NULL, value_enc BLOB NOT NULL,"
             " PRIMARY KEY(profile_id, key), FOREIGN KEY(profile_id) REFERENCES profiles(id) );");
  }
  Store s = open_traced(path);
  std::vector<std::string> want(std::begin(kBatch), std::end(kBatch));
  want.push_back(kAlter);
  EXPECT_EQ(take(), want);
}

TEST_F(Statements, EveryOperationRunsItsQuotedStatement) {
  Store s = open_traced(":memory:");
  take();
  struct Case {
    const char* op;
    std::function<bool()> run;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"upsert_profile", [&] { return s.upsert_profile({"p", "Ann"}).has_value(); },
       {"INSERT INTO profiles(id, name) VALUES(?1, ?2) ON CONFLICT(id) DO UPDATE SET name = excluded.name"}},
      {"list_profiles", [&] { return s.list_profiles().has_value(); }, {"SELECT id, name FROM profiles ORDER BY name"}},
      {"upsert_data_point_at", [&] { return s.upsert_data_point_at("p", {"k", "v"}, 5).has_value(); },
       {"INSERT INTO data_points(profile_id, key, value_enc, updated_at) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(profile_id, "
        "key) DO UPDATE SET value_enc = excluded.value_enc, updated_at = excluded.updated_at"}},
      {"upsert_data_point", [&] { return s.upsert_data_point("p", {"j", "w"}).has_value(); },
       {"INSERT INTO data_points(profile_id, key, value_enc, updated_at) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(profile_id, "
        "key) DO UPDATE SET value_enc = excluded.value_enc, updated_at = excluded.updated_at"}},
      {"list_data_points", [&] { return s.list_data_points("p").has_value(); },
       {"SELECT key, value_enc FROM data_points WHERE profile_id = ?1 ORDER BY key"}},
      {"profile_values", [&] { return s.profile_values("p").has_value(); },
       {"SELECT key, value_enc FROM data_points WHERE profile_id = ?1 ORDER BY key"}},
      {"list_data_points_timed", [&] { return s.list_data_points_timed("p").has_value(); },
       {"SELECT key, value_enc, updated_at FROM data_points WHERE profile_id = ?1 ORDER BY key"}},
      {"data_point_counts", [&] { return s.data_point_counts().has_value(); },
       {"SELECT profile_id, COUNT(*) FROM data_points GROUP BY profile_id"}},
      {"delete_data_point", [&] { return s.delete_data_point("p", "j").has_value(); },
       {"DELETE FROM data_points WHERE profile_id = ?1 AND key = ?2"}},
      {"create_instance", [&] { return s.create_instance("i1", "p", "w9", 1).has_value(); },
       {"INSERT INTO form_instances(id, profile_id, entry_id, created_at) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(id) DO "
        "NOTHING"}},
      {"list_instances", [&] { return s.list_instances("p").has_value(); },
       {"SELECT id, profile_id, entry_id FROM form_instances WHERE profile_id = ?1 ORDER BY created_at DESC"}},
      {"save_version", [&] { return s.save_version("i1", {{"a", "b"}}, 2).has_value(); },
       {"SELECT COALESCE(MAX(version_no), 0) + 1 FROM form_versions WHERE instance_id = ?1",
        "INSERT INTO form_versions(instance_id, version_no, values_enc, created_at) VALUES(?1, ?2, ?3, ?4)"}},
      {"list_versions", [&] { return s.list_versions("i1").has_value(); },
       {"SELECT version_no, created_at FROM form_versions WHERE instance_id = ?1 ORDER BY version_no"}},
      {"load_version_values", [&] { return s.load_version_values("i1", 1).has_value(); },
       {"SELECT values_enc FROM form_versions WHERE instance_id = ?1 AND version_no = ?2"}},
      {"save_blob", [&] { return s.save_blob("i1", 1, as_bytes("%PDF")).has_value(); },
       {"INSERT INTO form_blobs(instance_id, version_no, blob_enc) VALUES(?1, ?2, ?3) ON CONFLICT(instance_id, "
        "version_no) DO UPDATE SET blob_enc = excluded.blob_enc"}},
      {"load_blob", [&] { return s.load_blob("i1", 1).has_value(); },
       {"SELECT blob_enc FROM form_blobs WHERE instance_id = ?1 AND version_no = ?2"}},
      {"add_event", [&] { return s.add_event("i1", "save", 3).has_value(); },
       {"INSERT INTO history_events(instance_id, kind, at) VALUES(?1, ?2, ?3)"}},
      {"count_events", [&] { return s.count_events("i1", "save").has_value(); },
       {"SELECT COUNT(*) FROM history_events WHERE instance_id = ?1 AND kind = ?2"}},
      {"save_signature",
       [&] { return s.save_signature("i1", {1, std::string(64, 'a'), std::string(128, 'b'), "ed25519", 4}).has_value(); },
       {"INSERT INTO signatures(instance_id, version_no, signer_public, signature, alg, created_at) VALUES(?1, ?2, ?3, "
        "?4, ?5, ?6) ON CONFLICT(instance_id, version_no, signer_public) DO UPDATE SET signature = "
        "excluded.signature, created_at = excluded.created_at"}},
      {"list_signatures", [&] { return s.list_signatures("i1").has_value(); },
       {"SELECT version_no, signer_public, signature, alg, created_at FROM signatures WHERE instance_id = ?1 ORDER BY "
        "version_no DESC"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.run()) << c.op;
    EXPECT_EQ(take(), c.want) << c.op;
  }
}

// delete_profile: one transaction, the instance ids collected first, the four deletes per instance in
// the order collected, then instances, data points, the profile row, and COMMIT.
TEST_F(Statements, DeleteProfileInTheOrderOfThePart) {
  Store s = open_traced(":memory:");
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  ASSERT_TRUE(s.upsert_data_point("p", {"k", "v"}));
  ASSERT_TRUE(s.create_instance("i1", "p", "e", 1));
  ASSERT_TRUE(s.create_instance("i2", "p", "e", 2));
  take();
  ASSERT_EQ(s.delete_profile("p").value(), 1);
  const std::vector<std::string> per_instance = {
      "DELETE FROM form_blobs WHERE instance_id = ?1", "DELETE FROM form_versions WHERE instance_id = ?1",
      "DELETE FROM history_events WHERE instance_id = ?1", "DELETE FROM signatures WHERE instance_id = ?1"};
  std::vector<std::string> want = {"BEGIN DEFERRED", "SELECT id FROM form_instances WHERE profile_id = ?1"};
  for (int i = 0; i < 2; ++i) want.insert(want.end(), per_instance.begin(), per_instance.end());
  for (const char* t : {"DELETE FROM form_instances WHERE profile_id = ?1", "DELETE FROM data_points WHERE profile_id = ?1",
                        "DELETE FROM profiles WHERE id = ?1", "COMMIT"}) {
    want.emplace_back(t);
  }
  EXPECT_EQ(take(), want);
}

TEST_F(Statements, FailedDeleteProfileRollsBack) {
  TempDir dir;
  const std::string path = dir.file("vault.db");
  Store s = open_traced(path);
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  ASSERT_TRUE(s.upsert_data_point("p", {"k", "v"}));
  RawDb raw(path);
  raw.exec("CREATE TRIGGER boom BEFORE DELETE ON profiles BEGIN SELECT RAISE(ABORT, 'injected'); END");
  take();
  auto r = s.delete_profile("p");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "db: injected");
  auto got = take();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.front(), "BEGIN DEFERRED");
  EXPECT_EQ(got.back(), "ROLLBACK");
  EXPECT_EQ(std::count(got.begin(), got.end(), "COMMIT"), 0);
}

// The prepared statements the traced connection holds.
std::vector<sqlite3_stmt*> held_statements() {
  std::vector<sqlite3_stmt*> out;
  for (sqlite3_stmt* st = sqlite3_next_stmt(g_db, nullptr); st != nullptr; st = sqlite3_next_stmt(g_db, st)) {
    out.push_back(st);
  }
  return out;
}

// Twenty-odd different statements, more than the cache holds.
void run_every_operation(Store& s) {
  const std::string pid = "pid-7f3";
  ASSERT_TRUE(s.upsert_profile({pid, "Ann"}));
  ASSERT_TRUE(s.list_profiles());
  ASSERT_TRUE(s.upsert_data_point_at(pid, {"k", "secret-value"}, 5));
  ASSERT_TRUE(s.upsert_data_point(pid, {"j", "w"}));
  ASSERT_TRUE(s.list_data_points(pid));
  ASSERT_TRUE(s.list_data_points_timed(pid));
  ASSERT_TRUE(s.data_point_counts());
  ASSERT_TRUE(s.delete_data_point(pid, "j"));
  ASSERT_TRUE(s.create_instance("inst-1", pid, "w9", 1));
  ASSERT_TRUE(s.list_instances(pid));
  ASSERT_TRUE(s.save_version("inst-1", {{"a", "b"}}, 2));
  ASSERT_TRUE(s.list_versions("inst-1"));
  ASSERT_TRUE(s.load_version_values("inst-1", 1));
  ASSERT_TRUE(s.save_blob("inst-1", 1, as_bytes("%PDF")));
  ASSERT_TRUE(s.load_blob("inst-1", 1));
  ASSERT_TRUE(s.add_event("inst-1", "save", 3));
  ASSERT_TRUE(s.count_events("inst-1", "save"));
  ASSERT_TRUE(s.save_signature("inst-1", {1, std::string(64, 'a'), std::string(128, 'b'), "ed25519", 4}));
  ASSERT_TRUE(s.list_signatures("inst-1"));
  ASSERT_TRUE(s.list_instance_summaries(pid, "save"));
  ASSERT_TRUE(s.delete_profile("other"));
}

// Between operations the connection keeps at most 16 statements, none of them mid-run (which would hold a
// read lock on the file) and none still bound to the last caller's data.
TEST_F(Statements, AtMostSixteenKeptEachResetAndUnbound) {
  Store s = open_traced(":memory:");
  for (int round = 0; round < 2; ++round) {
    run_every_operation(s);
    const auto held = held_statements();
    EXPECT_LE(held.size(), 16u);
    EXPECT_GE(held.size(), 8u);  // the cache is in use at all
    for (sqlite3_stmt* st : held) {
      EXPECT_EQ(sqlite3_stmt_busy(st), 0) << sqlite3_sql(st);
      char* expanded = sqlite3_expanded_sql(st);
      ASSERT_NE(expanded, nullptr);
      const std::string text = expanded;
      sqlite3_free(expanded);
      EXPECT_EQ(text.find("pid-7f3"), std::string::npos) << text;
      EXPECT_EQ(text.find("inst-1"), std::string::npos) << text;
    }
  }
}

// An operation run again takes the statement it prepared before, and still runs it every time.
TEST_F(Statements, RepeatedOperationsReuseTheirStatements) {
  Store s = open_traced(":memory:");
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  ASSERT_TRUE(s.upsert_data_point("p", {"k", "v"}));
  ASSERT_TRUE(s.list_data_points("p"));
  const auto before = held_statements();
  take();
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(s.upsert_data_point("p", {"k", std::to_string(i)}));
    ASSERT_EQ(s.list_data_points("p").value().at(0).value, std::to_string(i));
  }
  EXPECT_EQ(held_statements(), before);
  EXPECT_EQ(take().size(), 100u);
  // A statement whose last run failed is fit for the next one.
  auto fk = s.upsert_data_point("nobody", {"k", "v"});
  ASSERT_FALSE(fk);
  EXPECT_EQ(fk.error().message(), "db: FOREIGN KEY constraint failed");
  ASSERT_TRUE(s.upsert_data_point("p", {"k", "after"}));
  EXPECT_EQ(s.list_data_points("p").value().at(0).value, "after");
}

// Descriptors of this process open on `path`.
int open_descriptors_on(const std::string& path) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec) == path) ++n;
  }
  return n;
}

// The cached statements go with the connection: nothing keeps vault.db open once the Store is gone or
// replaced, and right after a read the other program can write (no read lock left behind).
TEST_F(Statements, CacheClearedWithTheConnection) {
  TempDir dir;
  const std::string first = dir.file("vault.db");
  const std::string second = dir.file("other.db");
  {
    Store s = open_traced(first);
    run_every_operation(s);
    ASSERT_TRUE(s.list_data_points("pid-7f3"));
    {
      RawDb other(first);
      sqlite3_busy_timeout(other.get(), 0);
      EXPECT_NO_THROW(other.exec("INSERT INTO profiles(id, name) VALUES('q', 'Bo')"));
    }
    EXPECT_GE(open_descriptors_on(first), 1);
    s = Store::open_store(second, key_).value();
    EXPECT_EQ(open_descriptors_on(first), 0);
    ASSERT_TRUE(s.list_profiles());
  }
  EXPECT_EQ(open_descriptors_on(second), 0);
}

}  // namespace
}  // namespace vtn
