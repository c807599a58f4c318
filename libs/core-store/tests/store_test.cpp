// Opening the vault, profiles, data points, errors; the companion host queries.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core-crypto/seal.h"
#include "core-store/records.h"
#include "core-store/sealed_values.h"
#include "core-store/store.h"
#include "test_util.h"

namespace vtn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test::RawDb;
using test::TempDir;

// Each byte is `start` plus its index, cut to eight bits, so test_key(1) runs 1, 2, 3 and so on.
// Two different starts give keys that differ in every byte, which is how the tests below get a
// wrong key from a small number.
Key32 test_key(std::uint8_t start = 1) {
  Key32 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(start + i);
  return k;
}

// Turns a failed open into an exception, so a test can hold the Store by value and still fail with
// the store's own message. The default key is test_key(1); a test that seals bytes by hand must
// use the same key or the store cannot open them.
Store open_ok(const std::string& path, const Key32& key = test_key()) {
  auto s = Store::open_store(path, key);
  if (!s) throw std::runtime_error("open_store failed: " + s.error().message());
  return std::move(*s);
}

// ---------------------------------------------------------------------------------------------
// Opening and the schema

TEST(OpenStore, CreatesTheSevenTablesAndNoOtherIndex) {
  // The store lives in its own block so that it is closed before the second connection looks at
  // the file. The queries on sqlite_master sort by name, because ElementsAre also compares order.
  TempDir dir;
  std::string path = dir.file("vault.db");
  { Store s = open_ok(path); }
  RawDb raw(path);
  EXPECT_THAT(raw.rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              ElementsAre("'data_points'", "'form_blobs'", "'form_instances'", "'form_versions'",
                          "'history_events'", "'profiles'", "'signatures'"));
  // Only the automatic indexes of primary keys; none written by hand (those have SQL text).
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), 0);
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('trigger', 'view')"), 0);
  // The last field of each row is `pk`, the one-based place of the column in the primary key, with
  // 0 for a column outside it. So 1 and 2 pin the key as (profile_id, key) in that order, and the
  // quoted '0' is the text of the default for updated_at. `notnull` is quoted because it is an SQL
  // keyword.
  EXPECT_THAT(raw.rows("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('data_points')"),
              ElementsAre("'profile_id'|'TEXT'|1|NULL|1", "'key'|'TEXT'|1|NULL|2", "'value_enc'|'BLOB'|1|NULL|0",
                          "'updated_at'|'INTEGER'|1|'0'|0"));
  EXPECT_THAT(raw.rows("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('data_points')"),
              ElementsAre("'profiles'|'profile_id'|'id'"));
  // Only data_points refers to another table. The other six take rows without a parent, which
  // later cases depend on when they save a form version or a document for an instance that was
  // never created.
  for (const char* t : {"form_instances", "form_versions", "form_blobs", "history_events", "signatures", "profiles"}) {
    EXPECT_EQ(raw.count(std::string("SELECT COUNT(*) FROM pragma_foreign_key_list('") + t + "')"), 0) << t;
  }
  // Default rollback journal: no PRAGMA changed it.
  EXPECT_THAT(raw.rows("PRAGMA journal_mode"), ElementsAre("'delete'"));
}

// The vault and its journal are the user's alone, whatever the process's umask lets through.
TEST(OpenStore, TheVaultAndItsJournalAreMadeOwnerOnly) {
  TempDir dir;
  const std::string path = dir.file("vault.db");
  // With mask 022 a file created as 0644 stays readable to group and others, so a result of 0600
  // must come from the store and not from the mask. The umask belongs to the whole process, hence
  // the old one is kept and put back.
  const mode_t old_mask = ::umask(022);
  Store s = open_ok(path);
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  // In the delete journal mode SQLite creates the journal at the first write of a transaction and
  // removes it at commit. The stat of the journal therefore has to sit between the upsert and the
  // commit; without the open transaction the file would be gone already.
  auto tx = s.begin_transaction();
  ASSERT_TRUE(tx);
  ASSERT_TRUE(s.upsert_data_point("p", {"k", "v"}));
  struct stat journal {};
  ASSERT_EQ(::stat((path + "-journal").c_str(), &journal), 0) << "a write transaction keeps a journal";
  ASSERT_TRUE(tx->commit());
  ::umask(old_mask);
  struct stat db {};
  ASSERT_EQ(::stat(path.c_str(), &db), 0);
  // The mask 0777 drops the file type bits that st_mode also carries, leaving only the
  // permissions.
  EXPECT_EQ(db.st_mode & 0777, 0600u);
  EXPECT_EQ(journal.st_mode & 0777, 0600u);
}

TEST(OpenStore, OpeningAgainChangesNothing) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  {
    Store s = open_ok(path);
    ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
    ASSERT_TRUE(s.upsert_data_point_at("p", {"k", "v"}, 77));
  }
  std::vector<std::string> schema_before, rows_before;
  {
    // Both the stored SQL text of the schema and the row contents are taken, since an added column
    // would show in the first and a rewritten value or time in the second. The block closes this
    // connection before the store opens the file again.
    RawDb raw(path);
    schema_before = raw.rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    rows_before = raw.snapshot();
  }
  // Two rounds, so that a reopen following a reopen is covered as well. The time 77 must survive:
  // a migration that filled updated_at again would bring it back to 0.
  for (int i = 0; i < 2; ++i) {
    Store s = open_ok(path);  // the ALTER fails ("duplicate column name") and is ignored
    auto timed = s.list_data_points_timed("p");
    ASSERT_TRUE(timed) << timed.error().message();
    EXPECT_THAT(*timed, ElementsAre(TimedDataPoint{"k", "v", 77}));
  }
  RawDb raw(path);
  EXPECT_EQ(raw.rows("SELECT type, name, sql FROM sqlite_master ORDER BY name"), schema_before);
  EXPECT_EQ(raw.snapshot(), rows_before);
}

TEST(OpenStore, OldVaultWithoutUpdatedAtGainsTheColumnWithZero) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Key32 key = test_key();
  {
    // A vault from before `updated_at` existed, written by hand.
    RawDb raw(path);
    // data_points is made here without updated_at, and the one byte X'00' blobs only satisfy NOT
    // NULL until real sealed bytes replace them below. Row 'b' goes in before 'a', so the sorted
    // results further down cannot come from insertion order.
    raw.exec("CREATE TABLE profiles( id TEXT PRIMARY KEY, name TEXT NOT NULL );"
             "CREATE TABLE data_points( profile_id TEXT NOT NULL, key TEXT NOT NULL, value_enc BLOB NOT NULL,"
             " PRIMARY KEY(profile_id, key), FOREIGN KEY(profile_id) REFERENCES profiles(id) );"
             "INSERT INTO profiles VALUES('p', 'Ann');"
             "INSERT INTO data_points VALUES('p', 'b', X'00'), ('p', 'a', X'00');");
    // Sealed under the key the store is opened with later; otherwise the reads after the migration
    // would fail in decryption and say nothing about the new column.
    Bytes va = seal(key, as_bytes("alpha"));
    Bytes vb = seal(key, as_bytes("beta"));
    raw.set_value_enc("p", "a", va);
    raw.set_value_enc("p", "b", vb);
  }
  Store s = open_ok(path, key);
  RawDb raw(path);
  EXPECT_THAT(raw.rows("SELECT name FROM pragma_table_info('data_points')"),
              ElementsAre("'profile_id'", "'key'", "'value_enc'", "'updated_at'"));
  EXPECT_THAT(raw.rows("SELECT key, updated_at FROM data_points ORDER BY key"), ElementsAre("'a'|0", "'b'|0"));
  // Two tables were written by hand, so opening the vault had to add the other five to reach
  // seven.
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 7);  // the rest created

  auto timed = s.list_data_points_timed("p");
  ASSERT_TRUE(timed) << timed.error().message();
  EXPECT_THAT(*timed, ElementsAre(TimedDataPoint{"a", "alpha", 0}, TimedDataPoint{"b", "beta", 0}));
  // A write with a time shows that the added column is usable, and that the rows that were there
  // before keep their 0.
  ASSERT_TRUE(s.upsert_data_point_at("p", {"c", "gamma"}, 1234));
  EXPECT_THAT(raw.rows("SELECT key, updated_at FROM data_points ORDER BY key"),
              ElementsAre("'a'|0", "'b'|0", "'c'|1234"));
}

TEST(OpenStore, PathIsPassedAsItsOwnBytes) {
  TempDir dir;
  // Not valid UTF-8: a lossy conversion would change the name (DESIGN.md section 6, item 4).
  std::string name = std::string("vault-\xff\xfe-\xc3\xa9.db");
  std::string path = dir.file(name);
  { Store s = open_ok(path); }
  std::vector<std::string> names;
  // The names are compared byte for byte, and the list must hold exactly one entry. That rules out
  // both a second file under a converted name and a journal left behind after the store closed.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_THAT(names, ElementsAre(name));
}

TEST(OpenStore, UriFileNamesAreAccepted) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  {
    // In an SQLite URI, mode=rwc means read, write and create, so this open makes the file.
    // Reading the profile back through the plain path proves that the URI named that same file,
    // not one whose name literally starts with "file:".
    Store s = open_ok("file:" + path + "?mode=rwc");
    ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  }
  Store s = open_ok(path);
  auto list = s.list_profiles();
  ASSERT_TRUE(list);
  EXPECT_THAT(*list, ElementsAre(Profile{"p", "Ann"}));
}

// In SQLite each plain ":memory:" connection has a database of its own. Many tests here rely on
// that to start from an empty vault without a folder.
TEST(OpenStore, MemoryStoresArePrivate) {
  Store a = open_ok(":memory:");
  Store b = open_ok(":memory:");
  ASSERT_TRUE(a.upsert_profile({"p", "Ann"}));
  auto lb = b.list_profiles();
  ASSERT_TRUE(lb);
  EXPECT_THAT(*lb, IsEmpty());
}

// The path is built by a function because the temporary folder exists only once the test runs;
// lambdas without captures convert to this pointer type. `code` is the primary SQLite result code,
// without the extended bits.
struct OpenFailureCase {
  const char* name;
  std::string (*make_path)(const TempDir&);
  const char* message;
  int code;
};

// The junk file is 4096 bytes of 'x', so it opens as a file but has no SQLite header. The path
// with a NUL is put together from pieces because a plain literal would end at that byte; a C
// string call would see only the part ending in "a", which is the name the test looks for
// afterwards.
const OpenFailureCase kOpenFailures[] = {
    {"missing folder", [](const TempDir& d) { return d.file("no/such/dir/vault.db"); },
     "db: unable to open database file", SQLITE_CANTOPEN},
    {"a folder, not a file", [](const TempDir& d) { return d.path(); }, "db: unable to open database file",
     SQLITE_CANTOPEN},
    {"not a database", [](const TempDir& d) {
       std::ofstream(d.file("junk.db")) << std::string(4096, 'x');
       return d.file("junk.db");
     }, "db: file is not a database", SQLITE_NOTADB},
    {"embedded NUL", [](const TempDir& d) { return d.file("a") + std::string(1, '\0') + "b"; },
     "db: unable to open database file (path contains a NUL byte)", SQLITE_CANTOPEN},
};

class OpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailure, GivesDb) {
  TempDir dir;
  std::string path = GetParam().make_path(dir);
  auto s = Store::open_store(path, test_key());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind(), StoreError::Kind::Db);
  EXPECT_EQ(s.error().message(), GetParam().message);
  ASSERT_NE(s.error().db_error(), nullptr);
  // SQLite puts extra detail above the low eight bits of an extended code. For example
  // SQLITE_CANTOPEN_ISDIR is 14 + 2 * 256 = 526, and 526 & 0xff gives 14, SQLITE_CANTOPEN. Masking
  // lets the table hold one primary code whichever detail is reported.
  EXPECT_EQ(s.error().db_error()->code & 0xff, GetParam().code);
  EXPECT_FALSE(std::filesystem::exists(dir.file("a")));  // nothing made under the truncated name
}

INSTANTIATE_TEST_SUITE_P(Table, OpenFailure, ::testing::ValuesIn(kOpenFailures),
                         [](const auto& tp) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so "a folder, not a file" becomes
                           // "a_folder__not_a_file". The names must still differ after this. The
                           // cast matters because isalnum is undefined for a negative char.
                           std::string n = tp.param.name;
                           for (char& c : n) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// ---------------------------------------------------------------------------------------------
// StoreError texts and debug forms

TEST(StoreErrorText, MessagesAndDebugForms) {
  struct Case {
    StoreError e;
    const char* message;
    const char* debug;
  };
  // message() gives the text unchanged, while debug() quotes it and escapes quotes, backslashes
  // and newlines, as the last case shows. Code 787 is 19 + 3 * 256, the extended code of a foreign
  // key failure. The case with code 0 has a debug form of its own, without code or text.
  const Case cases[] = {
      {StoreError::crypto(CryptoError::Open), "crypto: decryption failed (wrong key or tampered data)",
       "Crypto(Open)"},
      {StoreError::crypto(CryptoError::Malformed), "crypto: sealed value is malformed", "Crypto(Malformed)"},
      {StoreError::utf8(), "decrypted value was not valid UTF-8", "Utf8"},
      {StoreError::db("FOREIGN KEY constraint failed", 787), "db: FOREIGN KEY constraint failed",
       "Db(SqliteFailure(code 787, \"FOREIGN KEY constraint failed\"))"},
      {StoreError::db("database is locked", 5), "db: database is locked",
       "Db(SqliteFailure(code 5, \"database is locked\"))"},
      {StoreError::db("Query returned no rows", 0), "db: Query returned no rows", "Db(QueryReturnedNoRows)"},
      {StoreError::db("say \"x\"\\\n", 1), "db: say \"x\"\\\n", "Db(SqliteFailure(code 1, \"say \\\"x\\\"\\\\\\n\"))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.e.message(), c.message);
    EXPECT_EQ(c.e.debug(), c.debug);
  }
  EXPECT_EQ(StoreError::utf8().kind(), StoreError::Kind::Utf8);
  EXPECT_EQ(StoreError::crypto(CryptoError::Open).kind(), StoreError::Kind::Crypto);
  EXPECT_EQ(*StoreError::crypto(CryptoError::Malformed).crypto_error(), CryptoError::Malformed);
}

// ---------------------------------------------------------------------------------------------
// Profiles

TEST(Profiles, UpsertAddsThenRenames) {
  Store s = open_ok(":memory:");
  // The value is the number of rows written. Adding and renaming both give 1, so a caller cannot
  // tell them apart by this result.
  EXPECT_EQ(s.upsert_profile({"p1", "Ann"}).value(), 1);
  EXPECT_EQ(s.upsert_profile({"p1", "Anna"}).value(), 1);  // an existing id is not an error
  EXPECT_THAT(s.list_profiles().value(), ElementsAre(Profile{"p1", "Anna"}));
}

TEST(Profiles, ListIsInByteOrderOfName) {
  Store s = open_ok(":memory:");
  // The ids follow this list's order, so sorting by id or by insertion would put "bob" first.
  // "alice" and "alicE" differ only in the last byte, 0x65 against 0x45, which puts "alicE" first
  // in byte order; a comparison that ignores case would call them equal.
  const std::vector<std::string> names = {"bob", "Émile", "alice", "_under", "Zed", "Alice", "", "alicE", "~"};
  int i = 0;
  for (const auto& n : names) ASSERT_TRUE(s.upsert_profile({"id" + std::to_string(i++), n}));
  std::vector<std::string> got;
  // Held in a variable of its own because, before C++23, a range-for does not keep alive the
  // temporary result that value() is called on.
  auto profiles = s.list_profiles().value();
  for (const auto& p : profiles) got.push_back(p.name);
  // Upper case before "_" before lower case; "É" (0xC3 0x89) after every ASCII byte.
  EXPECT_THAT(got, ElementsAre("", "Alice", "Zed", "_under", "alicE", "alice", "bob", "~", "Émile"));
}

TEST(Profiles, EmptyAndOddTextsRoundTrip) {
  Store s = open_ok(":memory:");
  // The explicit length 3 keeps the NUL and the "b" after it. Read back whole, the id shows that
  // texts are bound and fetched by length and not up to the first NUL.
  std::string with_nul("a\0b", 3);
  ASSERT_TRUE(s.upsert_profile({"", ""}));
  ASSERT_TRUE(s.upsert_profile({with_nul, "名前 \xf0\x9f\x98\x80"}));
  EXPECT_THAT(s.list_profiles().value(), ElementsAre(Profile{"", ""}, Profile{with_nul, "名前 \xf0\x9f\x98\x80"}));
}

// ---------------------------------------------------------------------------------------------
// Data points

TEST(DataPoints, ForeignKeyFailureWritesNothing) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  // Both ways of writing go through the same checks, so neither may skip the foreign key. SQLite
  // enforces foreign keys per connection and commonly leaves them off by default, so this also
  // pins that the store's connection has them on.
  for (auto r : {s.upsert_data_point("nobody", {"k", "v"}), s.upsert_data_point_at("nobody", {"k", "v"}, 5)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), StoreError::Kind::Db);
    EXPECT_EQ(r.error().message(), "db: FOREIGN KEY constraint failed");
    EXPECT_EQ(r.error().debug(), "Db(SqliteFailure(code 787, \"FOREIGN KEY constraint failed\"))");
  }
  RawDb raw(path);
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM data_points"), 0);
}

TEST(DataPoints, UpsertTwiceKeepsOneRowWithTheSecondValueAndTime) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  EXPECT_EQ(s.upsert_data_point_at("p", {"k", "first"}, 100).value(), 1);
  RawDb raw(path);
  Bytes sealed1 = raw.blob("SELECT value_enc FROM data_points");
  // Sealing adds 28 bytes: 12 of nonce in front and 16 of tag behind. "first" has 5 bytes, so 33
  // are stored.
  EXPECT_EQ(sealed1.size(), std::string("first").size() + 28);

  EXPECT_EQ(s.upsert_data_point_at("p", {"k", "second"}, 200).value(), 1);
  EXPECT_THAT(s.list_data_points_timed("p").value(), ElementsAre(TimedDataPoint{"k", "second", 200}));

  // upsert_data_point writes updated_at 0 even over a row that had a time.
  EXPECT_EQ(s.upsert_data_point("p", {"k", "second"}).value(), 1);
  EXPECT_THAT(s.list_data_points_timed("p").value(), ElementsAre(TimedDataPoint{"k", "second", 0}));
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM data_points"), 1);

  // The same value again: a fresh nonce, so different stored bytes.
  Bytes before = raw.blob("SELECT value_enc FROM data_points");
  ASSERT_TRUE(s.upsert_data_point("p", {"k", "second"}));
  EXPECT_NE(raw.blob("SELECT value_enc FROM data_points"), before);
  // An SQLite column can hold a value of another storage class than the one declared, so typeof is
  // asked of the stored row itself. Readers refuse a value of the wrong class, as
  // WrongColumnTypesGiveDb shows.
  EXPECT_THAT(raw.rows("SELECT typeof(profile_id), typeof(key), typeof(value_enc), typeof(updated_at) FROM data_points"),
              ElementsAre("'text'|'text'|'blob'|'integer'"));
}

TEST(DataPoints, NegativeAndLargeTimesRoundTrip) {
  Store s = open_ok(":memory:");
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  // Times are plain signed 64-bit numbers: -1 is stored as it is and is not a mark for "no time",
  // and both ends of the range come back without clamping or a detour through a floating point
  // number.
  ASSERT_TRUE(s.upsert_data_point_at("p", {"a", "x"}, -1));
  ASSERT_TRUE(s.upsert_data_point_at("p", {"b", "y"}, INT64_MAX));
  ASSERT_TRUE(s.upsert_data_point_at("p", {"c", "z"}, INT64_MIN));
  EXPECT_THAT(s.list_data_points_timed("p").value(),
              ElementsAre(TimedDataPoint{"a", "x", -1}, TimedDataPoint{"b", "y", INT64_MAX},
                          TimedDataPoint{"c", "z", INT64_MIN}));
}

TEST(DataPoints, ListIsInByteOrderOfKeyAndMapAgrees) {
  Store s = open_ok(":memory:");
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  ASSERT_TRUE(s.upsert_profile({"q", "Bob"}));
  for (const char* k : {"full_name", "Zip", "date_of_birth", "ÿ", "_x", "Address", "a"}) {
    // Each value carries its own key, so a value paired with the wrong key is caught in the loop
    // below. The row under "q" would show up if the list were not limited to one profile.
    ASSERT_TRUE(s.upsert_data_point("p", {k, std::string("v:") + k}));
  }
  ASSERT_TRUE(s.upsert_data_point("q", {"other", "not mine"}));
  std::vector<std::string> keys;
  auto list = s.list_data_points("p").value();
  for (const auto& dp : list) {
    EXPECT_EQ(dp.value, "v:" + dp.key);
    keys.push_back(dp.key);
  }
  // By first byte: "A" 0x41, "Z" 0x5A, "_" 0x5F, then the lower case letters, and "ÿ" last, as its
  // UTF-8 form starts with 0xC3. The map must iterate in this same order, so a caller may swap one
  // for the other.
  EXPECT_THAT(keys, ElementsAre("Address", "Zip", "_x", "a", "date_of_birth", "full_name", "ÿ"));
  auto map = s.profile_values("p").value();
  std::vector<std::string> map_keys;
  for (const auto& [k, v] : map) map_keys.push_back(k);
  EXPECT_EQ(map_keys, keys);
}

TEST(DataPoints, ValuesWithAnyUtf8TextRoundTrip) {
  Store s = open_ok(":memory:");
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  // The third value needs its length, 3 + 1 + 6 = 10, or it would end at the NUL.
  const std::vector<std::string> values = {
      "", " lead and trail ", std::string("nul\0inside", 10), "line\nbreak\ttab", "Ünïcödé — 日本語 \xf0\x9f\x98\x80",
      std::string(100000, 'x'), "data:image/png;base64,AAAA"};
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The index comparison below needs the keys to sort in insertion order. "k0" to "k6" do; with
    // more than ten values "k10" would sort before "k2" and the values would no longer line up.
    ASSERT_TRUE(s.upsert_data_point("p", {"k" + std::to_string(i), values[i]}));
  }
  auto list = s.list_data_points("p").value();
  ASSERT_EQ(list.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(list[i].value, values[i]) << i;
}

TEST(DataPoints, EmptyKeyAndEmptyProfileIdAreTextNotNull) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  ASSERT_TRUE(s.upsert_profile({"", "Nobody"}));
  // A default string_view has a null data pointer, and SQLite binds a null text pointer as NULL,
  // which the NOT NULL columns would refuse. The store has to turn it into an empty text for this
  // write to succeed and for the read below to find the row.
  ASSERT_TRUE(s.upsert_data_point(std::string_view{}, {"", ""}));  // null pointer views bind as ''
  EXPECT_THAT(s.list_data_points(std::string_view{}).value(), ElementsAre(DataPoint{"", ""}));
  RawDb raw(path);
  EXPECT_THAT(raw.rows("SELECT profile_id, key FROM data_points"), ElementsAre("''|''"));
}

TEST(DataPoints, DeleteGivesOneThenZero) {
  Store s = open_ok(":memory:");
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  ASSERT_TRUE(s.upsert_data_point("p", {"k", "v"}));
  ASSERT_TRUE(s.upsert_data_point("p", {"j", "w"}));
  EXPECT_EQ(s.delete_data_point("p", "k").value(), 1);
  EXPECT_EQ(s.delete_data_point("p", "k").value(), 0);
  // Key "j" does exist, but under "p". The 0 shows that deletion matches both profile and key, and
  // that finding nothing to delete is a normal result and not an error.
  EXPECT_EQ(s.delete_data_point("nobody", "j").value(), 0);
  EXPECT_THAT(s.list_data_points("p").value(), ElementsAre(DataPoint{"j", "w"}));
}

// An unknown profile id is not an error when reading, unlike when writing, where the foreign key
// refuses it.
TEST(DataPoints, MissingProfileGivesEmptyLists) {
  Store s = open_ok(":memory:");
  EXPECT_THAT(s.list_data_points("nobody").value(), IsEmpty());
  EXPECT_THAT(s.list_data_points_timed("nobody").value(), IsEmpty());
  EXPECT_THAT(s.profile_values("nobody").value(), IsEmpty());
  EXPECT_THAT(s.data_point_counts().value(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Wrong key

TEST(WrongKey, ReadsFailWithCryptoOpenButProfilesAndWritesWork) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  {
    Store s = open_ok(path, test_key(1));
    ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
    ASSERT_TRUE(s.upsert_profile({"empty", "Nobody"}));
    ASSERT_TRUE(s.upsert_data_point("p", {"full_name", "Ann Smith"}));
  }
  Store wrong = open_ok(path, test_key(100));  // not detected at open
  EXPECT_THAT(wrong.list_profiles().value(), ElementsAre(Profile{"p", "Ann"}, Profile{"empty", "Nobody"}));
  // This profile has no value to decrypt, so the wrong key goes unnoticed here too. An empty list
  // therefore says nothing about whether the key fits; check_key is the call for that.
  EXPECT_THAT(wrong.list_data_points("empty").value(), IsEmpty());

  auto list = wrong.list_data_points("p");
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message(), "crypto: decryption failed (wrong key or tampered data)");
  EXPECT_EQ(list.error().debug(), "Crypto(Open)");
  EXPECT_EQ(wrong.profile_values("p").error().debug(), "Crypto(Open)");
  EXPECT_EQ(wrong.list_data_points_timed("p").error().debug(), "Crypto(Open)");
  // Counting works on rows and opens no value, so it gives the right number under any key.
  EXPECT_THAT(wrong.data_point_counts().value(), ElementsAre(std::pair<const std::string, std::int64_t>("p", 1)));

  // Writes never open old values, so they succeed; they add values only the wrong key opens.
  ASSERT_TRUE(wrong.upsert_data_point("empty", {"k", "v"}));
  EXPECT_THAT(wrong.list_data_points("empty").value(), ElementsAre(DataPoint{"k", "v"}));
  Store right = open_ok(path, test_key(1));
  // The vault now holds values under two keys. Each profile is judged by itself: "empty" fails for
  // the right key, while "p" still opens in full.
  EXPECT_EQ(right.list_data_points("empty").error().debug(), "Crypto(Open)");
  EXPECT_THAT(right.list_data_points("p").value(), ElementsAre(DataPoint{"full_name", "Ann Smith"}));
}

// One value sealed under another key fails the whole list, whatever its position.
class ForeignValuePosition : public ::testing::TestWithParam<const char*> {};

TEST_P(ForeignValuePosition, FailsWholeListButStillCounts) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path, test_key(1));
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  for (const char* k : {"a", "b", "c"}) ASSERT_TRUE(s.upsert_data_point("p", {k, "ok"}));
  RawDb raw(path);
  // These bytes are properly sealed, only under another key, so the failure comes from the tag
  // check (Open) and not from the shape of the value (Malformed). Written through the raw
  // connection because the store would seal with its own key.
  raw.set_value_enc("p", GetParam(), seal(test_key(50), as_bytes("foreign")));
  for (auto err : {s.list_data_points_timed("p").error(), s.list_data_points("p").error(),
                   s.profile_values("p").error()}) {
    EXPECT_EQ(err.debug(), "Crypto(Open)");
    EXPECT_EQ(err.message(), "crypto: decryption failed (wrong key or tampered data)");
  }
  EXPECT_EQ(s.data_point_counts().value().at("p"), 3);
}

INSTANTIATE_TEST_SUITE_P(Table, ForeignValuePosition, ::testing::Values("a", "b", "c"));

// ---------------------------------------------------------------------------------------------
// Damaged stored values: every reader of data points gives the same error value.

struct StoredValueCase {
  const char* name;
  Bytes (*make)(const Key32& key);
  const char* debug;
  const char* message;
};

const char* const kMalformedMsg = "crypto: sealed value is malformed";
const char* const kOpenMsg = "crypto: decryption failed (wrong key or tampered data)";
const char* const kUtf8Msg = "decrypted value was not valid UTF-8";

Bytes sealed_text(const Key32& k, std::string_view s) { return seal(k, as_bytes(s)); }

// The cases follow the steps of opening a value. Below 12 bytes there is no whole nonce:
// Malformed. From 12 on the tag decides: Open, also at 27, one byte short of the smallest sealed
// value. Sealed "hello" has 33 bytes: 0 to 11 nonce, 12 to 16 ciphertext, 17 to 32 tag, and one
// changed bit in any part fails alike. The remaining cases decrypt properly and fail only in the
// UTF-8 check that follows.
const StoredValueCase kStoredValues[] = {
    {"empty", [](const Key32&) { return Bytes{}; }, "Crypto(Malformed)", kMalformedMsg},
    {"one byte", [](const Key32&) { return Bytes(1, 0); }, "Crypto(Malformed)", kMalformedMsg},
    {"eleven bytes", [](const Key32&) { return Bytes(11, 7); }, "Crypto(Malformed)", kMalformedMsg},
    {"twelve bytes", [](const Key32&) { return Bytes(12, 7); }, "Crypto(Open)", kOpenMsg},
    {"twenty seven bytes", [](const Key32&) { return Bytes(27, 7); }, "Crypto(Open)", kOpenMsg},
    {"truncated tag", [](const Key32& k) { auto b = sealed_text(k, "hello"); b.pop_back(); return b; },
     "Crypto(Open)", kOpenMsg},
    {"flipped nonce bit", [](const Key32& k) { auto b = sealed_text(k, "hello"); b[0] ^= 1; return b; },
     "Crypto(Open)", kOpenMsg},
    {"flipped ciphertext bit", [](const Key32& k) { auto b = sealed_text(k, "hello"); b[12] ^= 0x80; return b; },
     "Crypto(Open)", kOpenMsg},
    {"flipped tag bit", [](const Key32& k) { auto b = sealed_text(k, "hello"); b.back() ^= 4; return b; },
     "Crypto(Open)", kOpenMsg},
    {"invalid byte", [](const Key32& k) { return sealed_text(k, "ab\xff"); }, "Utf8", kUtf8Msg},
    {"lone continuation", [](const Key32& k) { return sealed_text(k, "\x80"); }, "Utf8", kUtf8Msg},
    {"overlong slash", [](const Key32& k) { return sealed_text(k, "\xc0\xaf"); }, "Utf8", kUtf8Msg},
    {"overlong three byte", [](const Key32& k) { return sealed_text(k, "\xe0\x80\xaf"); }, "Utf8", kUtf8Msg},
    {"overlong four byte", [](const Key32& k) { return sealed_text(k, "\xf0\x80\x80\xaf"); }, "Utf8", kUtf8Msg},
    {"surrogate", [](const Key32& k) { return sealed_text(k, "\xed\xa0\x80"); }, "Utf8", kUtf8Msg},
    {"above U+10FFFF", [](const Key32& k) { return sealed_text(k, "\xf4\x90\x80\x80"); }, "Utf8", kUtf8Msg},
    {"truncated sequence", [](const Key32& k) { return sealed_text(k, "euro \xe2\x82"); }, "Utf8", kUtf8Msg},
    {"latin1 text", [](const Key32& k) { return sealed_text(k, "caf\xe9"); }, "Utf8", kUtf8Msg},
};

class StoredValue : public ::testing::TestWithParam<StoredValueCase> {};

TEST_P(StoredValue, EveryReaderGivesTheErrorAndNoPartialList) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Key32 key = test_key();
  Store s = open_ok(path, key);
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  ASSERT_TRUE(s.upsert_data_point("p", {"a", "fine"}));
  ASSERT_TRUE(s.upsert_data_point("p", {"b", "damaged later"}));
  ASSERT_TRUE(s.upsert_data_point("p", {"c", "fine"}));
  RawDb raw(path);
  // The damage goes into the middle row, so a reader that returned what it had gathered before the
  // failure would give "a", and one that skipped bad rows would give "a" and "c". Both would be
  // caught by the checks below.
  raw.set_value_enc("p", "b", GetParam().make(key));

  auto l1 = s.list_data_points("p");
  auto l2 = s.list_data_points_timed("p");
  auto l3 = s.profile_values("p");
  ASSERT_FALSE(l1);
  ASSERT_FALSE(l2);
  ASSERT_FALSE(l3);
  // Reading one key is judged on the whole profile: "a" itself is sound, yet the call fails
  // because "b" does not open. A caller never gets a single value out of a profile whose list
  // would fail.
  auto l4 = s.profile_value("p", "a");  // a sound value of the same profile
  auto l5 = s.profile_value("p", "b");
  ASSERT_FALSE(l4);
  ASSERT_FALSE(l5);
  for (const StoreError& e : {l1.error(), l2.error(), l3.error(), l4.error(), l5.error()}) {
    EXPECT_EQ(e.debug(), GetParam().debug);
    EXPECT_EQ(e.message(), GetParam().message);
  }
  EXPECT_EQ(s.data_point_counts().value().at("p"), 3);
  // A write over the damaged row succeeds (writes never open old values) and mends the list.
  ASSERT_TRUE(s.upsert_data_point("p", {"b", "mended"}));
  EXPECT_THAT(s.list_data_points("p").value(),
              ElementsAre(DataPoint{"a", "fine"}, DataPoint{"b", "mended"}, DataPoint{"c", "fine"}));
  EXPECT_EQ(s.profile_value("p", "b").value(), "mended");
}

INSTANTIATE_TEST_SUITE_P(Table, StoredValue, ::testing::ValuesIn(kStoredValues), [](const auto& tp) {
  std::string n = tp.param.name;
  // Same rule as for the open failures: "above U+10FFFF" becomes "above_U_10FFFF".
  for (char& c : n) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// open_text accepts exactly the well-formed UTF-8 byte strings.
TEST(OpenText, Utf8Boundaries) {
  struct Case {
    std::string text;
    bool ok;
  };
  // The good cases sit on both edges of each encoded length and on both sides of the surrogate
  // gap, and many bad ones are the nearest neighbours just outside. For example "\xe0\xa0\x80" is
  // U+0800, the first character that needs three bytes, while "\xe0\x9f\xbf" would encode U+07FF
  // in three bytes where two suffice. The case with a single NUL gives its length because the
  // literal alone would make an empty string.
  const Case cases[] = {
      {"", true},
      {std::string("\0", 1), true},
      {"\x7f", true},
      {"\xc2\x80", true},                // U+0080
      {"\xdf\xbf", true},                // U+07FF
      {"\xe0\xa0\x80", true},            // U+0800
      {"\xed\x9f\xbf", true},            // U+D7FF
      {"\xee\x80\x80", true},            // U+E000
      {"\xef\xbf\xbf", true},            // U+FFFF
      {"\xf0\x90\x80\x80", true},        // U+10000
      {"\xf4\x8f\xbf\xbf", true},        // U+10FFFF
      {"\xc1\xbf", false},               // overlong
      {"\xe0\x9f\xbf", false},           // overlong
      {"\xed\xa0\x80", false},           // U+D800
      {"\xed\xbf\xbf", false},           // U+DFFF
      {"\xf0\x8f\xbf\xbf", false},       // overlong
      {"\xf4\x90\x80\x80", false},       // U+110000
      {"\xf5\x80\x80\x80", false},
      {"\xff", false},
      {"\xc2", false},
      {"\xe2\x82", false},
      {"\xf0\x9f\x98", false},
      {"\xc2\x41", false},               // bad continuation
      {"\xe2\x28\xa1", false},
      {"ok\xf0\x9f\x98\x80ok", true},
  };
  Store s = open_ok(":memory:");
  for (const Case& c : cases) {
    // Sealed with the default key that open_ok also uses, so decryption succeeds and the only
    // thing left to fail is the text check.
    auto r = s.open_text(seal(test_key(), as_bytes(c.text)));
    if (c.ok) {
      ASSERT_TRUE(r) << ::testing::PrintToString(c.text);
      EXPECT_EQ(*r, c.text);
    } else {
      ASSERT_FALSE(r) << ::testing::PrintToString(c.text);
      EXPECT_EQ(r.error().debug(), "Utf8");
    }
  }
}

// A column of the wrong storage class is a Db conversion error, not a silent coercion.
TEST(StoredValue, WrongColumnTypesGiveDb) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  ASSERT_TRUE(s.upsert_data_point("p", {"k", "v"}));
  RawDb raw(path);
  // A BLOB column does not convert what it is given, so the text stays text. The reader must
  // refuse it before trying to decrypt; the index in the message is the zero-based column of the
  // query, where key is 0, value_enc 1 and updated_at 2.
  raw.exec("UPDATE data_points SET value_enc = 'some text'");
  auto r = s.list_data_points_timed("p");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), StoreError::Kind::Db);
  EXPECT_EQ(r.error().message(), "db: Invalid column type Text at index: 1, name: value_enc");
  EXPECT_EQ(s.list_data_points("p").error().kind(), StoreError::Kind::Db);
  EXPECT_EQ(s.profile_value("p", "k").error().message(), s.list_data_points("p").error().message());

  // Writing the value again makes value_enc a blob once more, so that the next failure can come
  // only from updated_at. The word 'soon' stays text in an INTEGER column because it does not look
  // like a number.
  ASSERT_TRUE(s.upsert_data_point("p", {"k", "v"}));
  raw.exec("UPDATE data_points SET updated_at = 'soon'");
  EXPECT_EQ(s.list_data_points_timed("p").error().message(),
            "db: Invalid column type Text at index: 2, name: updated_at");
  EXPECT_TRUE(s.list_data_points("p"));  // does not read updated_at

  // The time is repaired in the same statement, leaving the key as the only fault: a text made of
  // the single byte 0xFF. Bad UTF-8 in a stored column is a Db error; the Utf8 kind is for
  // decrypted values.
  raw.exec("UPDATE data_points SET updated_at = 0, key = CAST(X'FF' AS TEXT)");
  EXPECT_EQ(s.list_data_points("p").error().message(),
            "db: Conversion error from type Text at index: 0, invalid utf-8 sequence");
}

// ---------------------------------------------------------------------------------------------
// Companion host queries

TEST(HostQueries, TimedListShowsLastWriteTimes) {
  Store s = open_ok(":memory:");
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  // Written in the order c, b, a to show that the list sorts by key and not by time. A write
  // without a time shows up as 0, so 0 does not tell when the value was written.
  ASSERT_TRUE(s.upsert_data_point("p", {"c", "C"}));
  ASSERT_TRUE(s.upsert_data_point_at("p", {"b", "B"}, 1700000000));
  ASSERT_TRUE(s.upsert_data_point("p", {"a", "A"}));
  EXPECT_THAT(s.list_data_points_timed("p").value(),
              ElementsAre(TimedDataPoint{"a", "A", 0}, TimedDataPoint{"b", "B", 1700000000},
                          TimedDataPoint{"c", "C", 0}));
}

TEST(HostQueries, ProfileValueReadsOneKeyAndSeesEveryWrite) {
  Store s = open_ok(":memory:");
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  ASSERT_TRUE(s.upsert_profile({"q", "Bo"}));
  for (const char* k : {"a", "b", "c"}) ASSERT_TRUE(s.upsert_data_point("p", {k, std::string("p-") + k}));
  ASSERT_TRUE(s.upsert_data_point("q", {"a", "q-a"}));
  struct Case {
    const char* profile;
    const char* key;
    // nullopt means that the call succeeds and there is no such value; it is not an error. In the
    // table below, "B" shows that keys are case sensitive, "" that an empty key is no wildcard,
    // and ("q", "b") that a key found only under "p" is not borrowed.
    std::optional<std::string> want;
  };
  const Case cases[] = {{"p", "b", "p-b"}, {"p", "a", "p-a"}, {"p", "B", std::nullopt}, {"p", "", std::nullopt},
                        {"q", "a", "q-a"}, {"q", "b", std::nullopt}, {"none", "a", std::nullopt}};
  for (int round = 0; round < 2; ++round) {  // the second round reads from what the first one learnt
    for (const Case& c : cases) EXPECT_EQ(s.profile_value(c.profile, c.key).value(), c.want) << c.profile << c.key;
  }
  // These writes come after the reads above, so anything the store kept from them has to give way
  // to its own upserts and deletes. The empty key, not found earlier, must be found once it is
  // written.
  ASSERT_TRUE(s.upsert_data_point("p", {"b", "changed"}));
  EXPECT_EQ(s.profile_value("p", "b").value(), "changed");
  ASSERT_TRUE(s.delete_data_point("p", "b"));
  EXPECT_EQ(s.profile_value("p", "b").value(), std::nullopt);
  ASSERT_TRUE(s.upsert_data_point("p", {"", "empty key"}));
  EXPECT_EQ(s.profile_value("p", "").value(), "empty key");
}

// The other program changes the file between reads: each read is judged on the values as they are then.
TEST(HostQueries, ProfileValueFollowsChangesByTheOtherProgram) {
  TempDir dir;
  const std::string path = dir.file("vault.db");
  Store s = open_ok(path, test_key(1));
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  for (const char* k : {"a", "b", "c"}) ASSERT_TRUE(s.upsert_data_point("p", {k, "fine"}));
  // Read once before the file changes, so that whatever the store keeps from a successful read is
  // already in place when the raw connection writes behind its back.
  EXPECT_EQ(s.profile_value("p", "a").value(), "fine");
  RawDb raw(path);
  raw.set_value_enc("p", "c", seal(test_key(50), as_bytes("foreign")));
  // Once "c" no longer opens, every key fails, even one that does not exist and would otherwise
  // give nullopt. "a" comes twice to show that a failed read does not leave behind a state from
  // which the next one succeeds.
  for (const char* key : {"a", "c", "missing", "a"}) {
    auto r = s.profile_value("p", key);
    ASSERT_FALSE(r) << key;
    EXPECT_EQ(r.error().debug(), "Crypto(Open)") << key;
  }
  // Two damaged values: the first in key order decides, as for profile_values.
  raw.set_value_enc("p", "b", Bytes(5, 1));
  EXPECT_EQ(s.profile_value("p", "a").error().debug(), "Crypto(Malformed)");
  EXPECT_EQ(s.profile_values("p").error().debug(), "Crypto(Malformed)");
  // With both damaged rows gone the same open store must recover, with no reopening; the rewrite
  // that follows checks that a changed value is noticed even though the set of keys stays the
  // same.
  raw.exec("DELETE FROM data_points WHERE key IN ('b', 'c')");
  EXPECT_EQ(s.profile_value("p", "a").value(), "fine");
  raw.set_value_enc("p", "a", seal(test_key(1), as_bytes("rewritten")));
  EXPECT_EQ(s.profile_value("p", "a").value(), "rewritten");
}

TEST(HostQueries, CountsHaveAnEntryOnlyForProfilesWithDataPoints) {
  Store s = open_ok(":memory:");
  ASSERT_TRUE(s.upsert_profile({"three", "A"}));
  ASSERT_TRUE(s.upsert_profile({"none", "B"}));
  for (const char* k : {"x", "y", "z"}) ASSERT_TRUE(s.upsert_data_point("three", {k, "v"}));
  auto counts = s.data_point_counts().value();
  // The profile "none" is absent from the map and not present with 0, so a caller must treat a
  // missing entry as zero; at() would throw for it.
  EXPECT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts.at("three"), 3);
}

// ---------------------------------------------------------------------------------------------
// JSON records with fixed key order

TEST(Records, ExactJson) {
  EXPECT_EQ(to_json(Profile{"p-1", "Ann \"A\" Smith"}).dump(), R"({"id":"p-1","name":"Ann \"A\" Smith"})");
  EXPECT_EQ(to_json(DataPoint{"full_name", "Zoë"}).dump(), "{\"key\":\"full_name\",\"value\":\"Zoë\"}");
  SignatureRecord sig{3, std::string(64, 'a'), std::string(128, 'b'), "ed25519", -5};
  EXPECT_EQ(to_json(sig).dump(), "{\"version_no\":3,\"signer_public\":\"" + std::string(64, 'a') +
                                     "\",\"signature\":\"" + std::string(128, 'b') +
                                     "\",\"alg\":\"ed25519\",\"created_at\":-5}");
  EXPECT_EQ(to_json(Profile{}).dump(), R"({"id":"","name":""})");
}

// ---------------------------------------------------------------------------------------------
// What a vault holds before a key is at hand, and whether a key fits it

struct HoldsCase {
  const char* what;
  void (*fill)(Store& s);  // under test_key(1)
  bool holds;
  Store::KeyFit fit_with_own_key;
};

// Data points, form versions and documents are sealed; profiles, instances, events and signatures
// are not, so a vault with only those cannot tell one key from another. The data point has an
// empty value on purpose: sealed, it still takes 0 + 28 = 28 bytes, enough to judge a key by.
const HoldsCase kHoldsCases[] = {
    {"fresh vault", [](Store&) {}, false, Store::KeyFit::NothingSealed},
    {"profiles only", [](Store& s) { (void)s.upsert_profile({"p", "Ann"}); }, false, Store::KeyFit::NothingSealed},
    {"a data point",
     [](Store& s) {
       (void)s.upsert_profile({"p", "Ann"});
       (void)s.upsert_data_point("p", {"k", ""});
     },
     true, Store::KeyFit::Opens},
    {"a form version only", [](Store& s) { (void)s.save_version("i", {{"f", "1"}}, 1); }, true, Store::KeyFit::Opens},
    {"a document only", [](Store& s) { (void)s.save_blob("i", 1, as_bytes("%PDF")); }, true, Store::KeyFit::Opens},
    {"instances, events and signatures only",
     [](Store& s) {
       (void)s.create_instance("i", "p", "w9", 1);
       (void)s.add_event("i", "save", 1);
       (void)s.save_signature("i", {1, "a", "b", "ed25519", 1});
     },
     false, Store::KeyFit::NothingSealed},
};

TEST(SealedValues, FoundWithoutAKeyAndJudgeTheKey) {
  for (const HoldsCase& c : kHoldsCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file("vault.db");
    {
      // Closed before the file is looked at, so the answer comes from what is on disk. The fills
      // ignore their results; a write that failed in a case that expects sealed values would show
      // in the checks below.
      Store s = open_ok(path, test_key(1));
      c.fill(s);
    }
    EXPECT_EQ(vault_holds_sealed_values(path), c.holds);
    Store own = open_ok(path, test_key(1));
    EXPECT_EQ(own.check_key(), c.fit_with_own_key);
    Store other = open_ok(path, test_key(99));
    // A key that was never used can be called wrong only when there is something to try it on.
    // With nothing sealed, both keys get the same NothingSealed, so that answer must not be read
    // as a match.
    EXPECT_EQ(other.check_key(), c.holds ? Store::KeyFit::DoesNotOpen : Store::KeyFit::NothingSealed);
  }
}

TEST(SealedValues, OneValueThatOpensIsEnoughAndDamagedOnesProveNothing) {
  TempDir dir;
  const std::string path = dir.file("vault.db");
  Store s = open_ok(path, test_key(1));
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  ASSERT_TRUE(s.upsert_data_point("p", {"short", "x"}));
  RawDb raw(path);
  raw.set_value_enc("p", "short", Bytes(5, 0x41));  // too short to be sealed under any key
  EXPECT_EQ(s.check_key(), Store::KeyFit::NothingSealed);
  EXPECT_EQ(vault_holds_sealed_values(path), false);
  // A form version under another key, a document under this one.
  Store other = open_ok(path, test_key(2));
  ASSERT_TRUE(other.save_version("i", {{"f", "1"}}, 1));
  ASSERT_TRUE(s.save_blob("i", 1, as_bytes("%PDF")));
  // One value that opens settles the matter, in whichever table it is. The form version under the
  // other key does not turn the answer into DoesNotOpen, and neither does the short data point.
  EXPECT_EQ(s.check_key(), Store::KeyFit::Opens);
  EXPECT_EQ(other.check_key(), Store::KeyFit::Opens);
  // The third key opens neither the form version nor the document, and only now is the answer
  // DoesNotOpen.
  EXPECT_EQ(open_ok(path, test_key(3)).check_key(), Store::KeyFit::DoesNotOpen);
}

TEST(SealedValues, FilesThatAreNoVault) {
  TempDir dir;
  EXPECT_EQ(vault_holds_sealed_values(dir.file("missing.db")), false);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing.db"))) << "looking never creates the file";
  // SQLite takes a file of zero bytes as an empty database, so this case gets past opening and has
  // no tables to ask. The junk file and the folder fail earlier, yet all of them give a plain
  // false and not an error.
  std::ofstream(dir.file("empty.db")).close();
  EXPECT_EQ(vault_holds_sealed_values(dir.file("empty.db")), false);
  std::ofstream(dir.file("junk.db")) << std::string(4096, 'z');
  EXPECT_EQ(vault_holds_sealed_values(dir.file("junk.db")), false);
  std::filesystem::create_directory(dir.file("folder.db"));
  EXPECT_EQ(vault_holds_sealed_values(dir.file("folder.db")), false);
  // A vault it may not read: what it holds cannot be told.
  {
    Store s = open_ok(dir.file("closed.db"));
    ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  }
  ::chmod(dir.file("closed.db").c_str(), 0);
  if (::access(dir.file("closed.db").c_str(), R_OK) != 0) {  // root reads it anyway
    // Unlike the files above, this one exists and may hold sealed values, so the answer is an
    // error and not false. A caller that took it for false could treat a vault with data as one
    // that any new key fits.
    auto closed = vault_holds_sealed_values(dir.file("closed.db"));
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().message(), "db: unable to open database file");
  }
}

}  // namespace
}  // namespace vtn
