// Saved-form rows and the values JSON; delete_profile, all or nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core-crypto/seal.h"
#include "core-store/store.h"
#include "test_util.h"

namespace vtn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test::RawDb;
using test::TempDir;
using Values = std::map<std::string, std::string>;

// Distinct byte values, 0xA0 upward, and the same on each call. The store, opened() and the direct
// seal() calls share this key, which lets a test read or forge sealed columns behind the store's
// back.
Key32 test_key() {
  Key32 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(0xA0 + i);
  return k;
}

// Throws instead of using ASSERT_TRUE, because gtest's fatal assertions work only in functions
// that return void.
Store open_ok(const std::string& path) {
  auto s = Store::open_store(path, test_key());
  if (!s) throw std::runtime_error("open_store failed: " + s.error().message());
  return std::move(*s);
}

// A failed opening becomes a marker text, so the caller's EXPECT_EQ reports it as an ordinary
// mismatch.
std::string opened(const Bytes& sealed) {
  auto plain = open_sealed(test_key(), sealed);
  if (!plain) return "<does not open>";
  return to_string(*plain);
}

// ---------------------------------------------------------------------------------------------
// The values JSON

TEST(ValuesJson, ExactBytes) {
  struct Case {
    Values values;
    std::string json;
  };
  const Case cases[] = {
      {{}, "{}"},
      {{{"b", "x"}, {"a", "say \"hi\""}}, R"({"a":"say \"hi\"","b":"x"})"},
      {{{"k", "back\\slash /"}}, R"({"k":"back\\slash /"})"},
      {{{"k", "\b\t\n\f\r"}}, R"({"k":"\b\t\n\f\r"})"},
      {{{"k", std::string("\0\x01\x0b\x0e\x1a\x1f", 6)}}, R"({"k":"\u0000\u0001\u000b\u000e\u001a\u001f"})"},
      {{{"k", "\x7f \x20"}}, "{\"k\":\"\x7f  \"}"},
      {{{"k", "é — 日本 \xf0\x9f\x98\x80 \xe2\x80\xa8"}}, "{\"k\":\"é — 日本 \xf0\x9f\x98\x80 \xe2\x80\xa8\"}"},
      {{{"\n", ""}}, R"({"\n":""})"},
      // Byte order of keys: upper case, then "_", then lower case, then non-ASCII.
      {{{"é", "4"}, {"a", "3"}, {"_", "2"}, {"Z", "1"}, {"B", "0"}},
       R"({"B":"0","Z":"1","_":"2","a":"3","é":"4"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(values_json(c.values), c.json);
}

TEST(ValuesJson, SavedVersionHoldsExactlyThoseBytesAndLoadsBack) {
  TempDir dir;
  // A file and not ":memory:", because RawDb is a second connection and has to see the same
  // database.
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  Values v;
  v["b"] = "plain";
  v["a"] = "has \"quote\"";
  ASSERT_EQ(s.save_version("i1", v, 10).value(), 1);
  ASSERT_EQ(s.save_version("i1", {}, 11).value(), 2);
  RawDb raw(path);
  // Reads the column through the other connection and unseals it directly, so the stored bytes are
  // checked without passing through the parser.
  EXPECT_EQ(opened(raw.blob("SELECT values_enc FROM form_versions WHERE version_no = 1")),
            R"({"a":"has \"quote\"","b":"plain"})");
  // No values are stored as an empty object, which the parser accepts; an empty plaintext would be
  // refused on loading.
  EXPECT_EQ(opened(raw.blob("SELECT values_enc FROM form_versions WHERE version_no = 2")), "{}");
  EXPECT_EQ(s.load_version_values("i1", 1).value(), v);
  EXPECT_THAT(s.load_version_values("i1", 2).value(), IsEmpty());

  // The explicit length 11 is needed because the text starts with a NUL, where a plain C string
  // would end. The empty key with an empty value has to survive as well.
  Values tricky = {{"ctl", std::string("\0\x01\b\f\n\r\t\x1f\"\\/", 11)}, {"uni", "é — \xf0\x9f\x98\x80"}, {"", ""}};
  ASSERT_EQ(s.save_version("i1", tricky, 12).value(), 3);
  EXPECT_EQ(s.load_version_values("i1", 3).value(), tricky);
}

// Plaintexts a version can hold, opened and parsed by load_version_values.
TEST(ValuesJson, LoadAcceptsOnlyAnObjectOfStrings) {
  // `expect` is compared only when `ok` is true; the refused cases leave it empty.
  struct Case {
    std::string plain;
    bool ok;
    Values expect;
  };
  // The refusals happen at different places. The byte-order mark is turned away before parsing,
  // {"a":1} by the number callback, and {"a":{"b":"c"}} by start_object because an object is
  // already open. In the row of 100000 braces the second one already stands where a key is
  // required, so the parse ends there without deep nesting.
  const Case cases[] = {
      {"{}", true, {}},
      {" \n{ \"a\" : \"b\" }\t", true, {{"a", "b"}}},
      {R"({"a":"1","a":"2"})", true, {{"a", "2"}}},                     // a repeated key: the last wins
      {R"({"\u00e9":"\n\u0041\ud83d\ude00"})", true, {{"é", "\nA\xf0\x9f\x98\x80"}}},
      {"", false, {}},
      {"[]", false, {}},
      {R"(["a","b"])", false, {}},
      {R"("text")", false, {}},
      {"null", false, {}},
      {"1", false, {}},
      {R"({"a":1})", false, {}},
      {R"({"a":null})", false, {}},
      {R"({"a":true})", false, {}},
      {R"({"a":["b"]})", false, {}},
      {R"({"a":{"b":"c"}})", false, {}},
      {R"({"a":"b"} x)", false, {}},
      {R"({"a":"b"}{})", false, {}},
      {R"({"a":"b",})", false, {}},
      {R"({'a':'b'})", false, {}},
      {R"({"a":"b" /* c */})", false, {}},
      {"{\"a\":\"tab\there\"}", false, {}},                             // raw control character
      {"\xEF\xBB\xBF{}", false, {}},                                    // byte-order mark
      {"{\"a\":\"\xff\"}", false, {}},                                  // invalid UTF-8
      {"{\"a\":\"\xed\xa0\x80\"}", false, {}},                          // encoded surrogate
      {R"({"a":"\ud800"})", false, {}},                                 // lone surrogate escape
      {R"({"a":"\x41"})", false, {}},
      {std::string(100000, '{'), false, {}},
  };
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  // Creates the single row that each case then overwrites; the UPDATE below needs no WHERE for
  // that reason.
  ASSERT_EQ(s.save_version("i", {}, 1).value(), 1);
  RawDb raw(path);
  for (const Case& c : cases) {
    // Sealed with the right key, so unsealing succeeds and a failure can come only from the
    // parsing step.
    Bytes sealed = seal(test_key(), as_bytes(c.plain));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw.get(), "UPDATE form_versions SET values_enc = ?1", -1, &st, nullptr);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes during the bind.
    sqlite3_bind_blob(st, 1, sealed.data(), static_cast<int>(sealed.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    auto r = s.load_version_values("i", 1);
    if (c.ok) {
      // Cut to 40 characters so that the case of 100000 braces does not flood the output.
      ASSERT_TRUE(r) << c.plain.substr(0, 40);
      EXPECT_EQ(*r, c.expect);
    } else {
      ASSERT_FALSE(r) << c.plain.substr(0, 40);
      // Each refusal gives the same Utf8 error, also where the bytes are valid UTF-8 and only the
      // JSON has the wrong shape.
      EXPECT_EQ(r.error().message(), "decrypted value was not valid UTF-8") << c.plain.substr(0, 40);
      EXPECT_EQ(r.error().debug(), "Utf8");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Instances, versions, documents, events, signatures

TEST(Instances, CreateTwiceKeepsTheFirstRow) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  EXPECT_EQ(s.create_instance("i1", "p1", "w9", 100).value(), 1);
  // Each field but the id differs from the first call. The result 0 tells the caller that nothing
  // was written.
  EXPECT_EQ(s.create_instance("i1", "p2", "other", 200).value(), 0);
  RawDb raw(path);
  EXPECT_THAT(raw.rows("SELECT id, profile_id, entry_id, created_at FROM form_instances"),
              ElementsAre("'i1'|'p1'|'w9'|100"));
  EXPECT_THAT(s.list_instances("p1").value(), ElementsAre(InstanceRow{"i1", "p1", "w9"}));
  // The instance did not move to the second profile.
  EXPECT_THAT(s.list_instances("p2").value(), IsEmpty());
}

TEST(Instances, ListIsNewestFirstAndPerProfile) {
  Store s = open_ok(":memory:");
  // Created out of time order, so neither insertion order nor its reverse gives the expected list.
  // The instance of profile "q" is the newest of all and would come first if the profile filter
  // were lost.
  ASSERT_TRUE(s.create_instance("old", "p", "a", 100));
  ASSERT_TRUE(s.create_instance("new", "p", "b", 300));
  ASSERT_TRUE(s.create_instance("mid", "p", "c", 200));
  ASSERT_TRUE(s.create_instance("else", "q", "d", 400));
  EXPECT_THAT(s.list_instances("p").value(),
              ElementsAre(InstanceRow{"new", "p", "b"}, InstanceRow{"mid", "p", "c"}, InstanceRow{"old", "p", "a"}));
}

TEST(Versions, NumberedPerInstanceFromOne) {
  Store s = open_ok(":memory:");
  EXPECT_EQ(s.save_version("i1", {{"a", "1"}}, 10).value(), 1);
  EXPECT_EQ(s.save_version("i1", {{"a", "2"}}, 20).value(), 2);
  EXPECT_EQ(s.save_version("i2", {{"a", "x"}}, 15).value(), 1);  // other instances do not count
  // Time 5 is earlier than both saves before it, yet the number is 3 and the version is listed
  // last: numbers decide the order, not times.
  EXPECT_EQ(s.save_version("i1", {{"a", "3"}}, 5).value(), 3);
  EXPECT_THAT(s.list_versions("i1").value(),
              ElementsAre(FormVersion{1, 10}, FormVersion{2, 20}, FormVersion{3, 5}));
  // An unknown instance is an empty list here, whereas loading one of its versions is an error.
  EXPECT_THAT(s.list_versions("none").value(), IsEmpty());
  EXPECT_EQ(s.load_version_values("i1", 2).value(), (Values{{"a", "2"}}));
}

TEST(Versions, MissingVersionIsQueryReturnedNoRows) {
  Store s = open_ok(":memory:");
  ASSERT_TRUE(s.save_version("i1", {}, 1));
  // A missing version of a known instance and a wholly unknown instance give the same error, so a
  // caller cannot tell them apart by it.
  for (auto r : {s.load_version_values("i1", 2), s.load_version_values("nope", 1)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "db: Query returned no rows");
    EXPECT_EQ(r.error().debug(), "Db(QueryReturnedNoRows)");
  }
}

TEST(Versions, DamagedSealedValuesGiveCrypto) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  ASSERT_TRUE(s.save_version("i1", {{"a", "b"}}, 1));
  RawDb raw(path);
  // Sealing adds 28 bytes, so a value of five bytes is too short to be a sealed one and is
  // reported as malformed.
  raw.exec("UPDATE form_versions SET values_enc = X'0102030405'");
  EXPECT_EQ(s.load_version_values("i1", 1).error().debug(), "Crypto(Malformed)");
  // Forty bytes are long enough to be taken apart, so this value gets as far as the decryption,
  // which then fails.
  raw.exec("UPDATE form_versions SET values_enc = zeroblob(40)");
  EXPECT_EQ(s.load_version_values("i1", 1).error().message(),
            "crypto: decryption failed (wrong key or tampered data)");
}

// Two saves racing between step 1 and step 4 of save_version: simulated by a trigger that writes the
// same version number first. The insert fails with the primary-key violation.
TEST(Versions, DuplicateNumberIsUniqueConstraintFailure) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  ASSERT_TRUE(s.save_version("i1", {}, 1));
  RawDb raw(path);
  // Only a save at time 99 fires the trigger. Its own insert uses time 0, so it does not fire
  // again. The save below computes number 2, the trigger stores a version 2 first, and the save's
  // own row then collides with it.
  raw.exec("CREATE TRIGGER racer BEFORE INSERT ON form_versions WHEN NEW.created_at = 99 BEGIN "
           "INSERT INTO form_versions VALUES(NEW.instance_id, NEW.version_no, X'00', 0); END;");
  auto r = s.save_version("i1", {{"a", "b"}}, 99);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "db: UNIQUE constraint failed: form_versions.instance_id, form_versions.version_no");
  // The text says only UNIQUE; the extended result code is what shows that the primary key was
  // violated.
  EXPECT_EQ(r.error().db_error()->code, SQLITE_CONSTRAINT_PRIMARYKEY);
  // The trigger's row was part of the failed statement and is undone with it, so version 2 does
  // not exist afterwards.
  EXPECT_THAT(s.list_versions("i1").value(), ElementsAre(FormVersion{1, 1}));  // the statement wrote nothing
}

TEST(Blobs, RoundTripReplaceAndMissing) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  Bytes pdf = {'%', 'P', 'D', 'F', 0x00, 0xff, 0x80, 0xc0};  // not UTF-8: bytes come back as they are
  EXPECT_EQ(s.save_blob("i1", 1, pdf).value(), 1);
  EXPECT_EQ(s.load_blob("i1", 1).value(), pdf);
  Bytes other(70000, 0x5a);
  EXPECT_EQ(s.save_blob("i1", 1, other).value(), 1);  // replaced in place
  EXPECT_EQ(s.load_blob("i1", 1).value(), other);
  // An empty document is stored as a row of its own, so it can be told from a version without a
  // document.
  EXPECT_EQ(s.save_blob("i1", 2, Bytes{}).value(), 1);
  EXPECT_THAT(s.load_blob("i1", 2).value(), IsEmpty());
  RawDb raw(path);
  // Three saves, two rows: version 1 was replaced and version 2 added.
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM form_blobs"), 2);
  // The stored length is the new document's 70000 bytes plus the 28 that sealing adds, so nothing
  // of the first document is left in the row.
  EXPECT_EQ(raw.count("SELECT length(blob_enc) FROM form_blobs WHERE version_no = 1"), 70000 + 28);

  ASSERT_TRUE(s.save_version("i1", {}, 1));
  ASSERT_TRUE(s.save_version("i1", {}, 2));
  ASSERT_TRUE(s.save_version("i1", {}, 3));
  auto missing = s.load_blob("i1", 3);  // a version saved without a document
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "db: Query returned no rows");

  // One byte is below the 28 that a sealed value has at least, so the length alone gives it away.
  raw.exec("UPDATE form_blobs SET blob_enc = X'00' WHERE version_no = 1");
  EXPECT_EQ(s.load_blob("i1", 1).error().debug(), "Crypto(Malformed)");
  // Exactly 28 bytes is the length of a sealed empty document. The value passes as well formed and
  // fails only on opening, which gives the other error.
  raw.exec("UPDATE form_blobs SET blob_enc = zeroblob(28) WHERE version_no = 1");
  EXPECT_EQ(s.load_blob("i1", 1).error().debug(), "Crypto(Open)");
}

TEST(Events, AddAndCountByKind) {
  Store s = open_ok(":memory:");
  // Counting before any event exists gives 0, not a no-row error.
  EXPECT_EQ(s.count_events("i1", "save").value(), 0);
  EXPECT_EQ(s.add_event("i1", "save", 10).value(), 1);
  EXPECT_EQ(s.add_event("i1", "save", 10).value(), 1);  // no key: duplicates are appended
  EXPECT_EQ(s.add_event("i1", "other", 11).value(), 1);
  EXPECT_EQ(s.add_event("i2", "save", 12).value(), 1);
  EXPECT_EQ(s.count_events("i1", "save").value(), 2);
  EXPECT_EQ(s.count_events("i1", "other").value(), 1);
  EXPECT_EQ(s.count_events("i3", "save").value(), 0);
}

TEST(Signatures, SaveAgainReplacesSignatureAndTimeButKeepsAlg) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  std::string signer(64, 'a');
  EXPECT_EQ(s.save_signature("i1", {1, signer, std::string(128, '1'), "ed25519", 100}).value(), 1);
  // Same instance, version and signer, but another signature, algorithm and time. The algorithm
  // "other" must not appear in the row read back, while the new time does.
  EXPECT_EQ(s.save_signature("i1", {1, signer, std::string(128, '2'), "other", 200}).value(), 1);
  EXPECT_THAT(s.list_signatures("i1").value(),
              ElementsAre(SignatureRecord{1, signer, std::string(128, '2'), "ed25519", 200}));
  RawDb raw(path);
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM signatures"), 1);
}

TEST(Signatures, ListIsHighestVersionFirst) {
  Store s = open_ok(":memory:");
  // Saved as 2, 3, 1, so neither the order of saving nor its reverse equals the expected 3, 2, 1.
  for (std::int64_t v : {2, 3, 1}) {
    ASSERT_TRUE(s.save_signature("i1", {v, std::string(64, 'c'), std::string(128, 'd'), "ed25519", 10 * v}));
  }
  // Version 9 of another instance would head the list if the instance filter were missing.
  ASSERT_TRUE(s.save_signature("i2", {9, std::string(64, 'c'), std::string(128, 'd'), "ed25519", 1}));
  std::vector<std::int64_t> got;
  auto sigs = s.list_signatures("i1").value();
  for (const auto& r : sigs) got.push_back(r.version_no);
  EXPECT_THAT(got, ElementsAre(3, 2, 1));
  EXPECT_THAT(s.list_signatures("none").value(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// list_instance_summaries

// Profile "p": "a" (two versions, two saves and one other event, version 1 signed), "b" (three versions,
// no event, unsigned), "bare" (no version); profile "q": "x" (one version, one save).
void fill_summaries(Store& s) {
  // Takes results of any value type and throws on an error, so a broken set-up stops the test
  // instead of showing up later as a wrong listing.
  auto ok = [](auto r) {
    if (!r) throw std::runtime_error(r.error().message());
  };
  ok(s.create_instance("a", "p", "entry-a", 100));
  ok(s.save_version("a", {{"name", "A one"}}, 110));
  ok(s.save_version("a", {{"name", "A two"}, {"fields_filled", "3"}}, 120));
  ok(s.add_event("a", "save", 110));
  ok(s.add_event("a", "save", 120));
  ok(s.add_event("a", "sign", 130));
  ok(s.save_signature("a", {1, std::string(64, 'a'), std::string(128, 'b'), "ed25519", 130}));
  ok(s.create_instance("b", "p", "entry-b", 200));
  // The third version carries the earliest time, 205. A query that took the latest version by time
  // would pick version 2 at 220 instead.
  for (std::int64_t at : {210, 220, 205}) ok(s.save_version("b", {{"n", std::to_string(at)}}, at));
  // The newest instance of "p", so it would head the listing if instances without a version were
  // kept.
  ok(s.create_instance("bare", "p", "entry-bare", 300));
  ok(s.create_instance("x", "q", "entry-x", 400));
  ok(s.save_version("x", {}, 410));
  ok(s.add_event("x", "save", 410));
}

TEST(InstanceSummaries, LatestVersionCountsAndSignedPerProfileNewestFirst) {
  Store s = open_ok(":memory:");
  fill_summaries(s);
  struct Case {
    const char* profile;
    std::vector<InstanceSummary> want;
  };
  // For "p", "b" comes before "a" because it was created at 200 and not 100. "a" shows the values
  // of version 2 but counts as signed through version 1, and its "sign" event is not among the 2
  // saves.
  const Case cases[] = {
      {"nobody", {}},
      {"p",
       {{"b", "entry-b", {3, 205}, {{"n", "205"}}, 0, false},
        {"a", "entry-a", {2, 120}, {{"fields_filled", "3"}, {"name", "A two"}}, 2, true}}},
      {"q", {{"x", "entry-x", {1, 410}, {}, 1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    auto got = s.list_instance_summaries(c.profile, "save");
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
  // Another event kind changes the counts and not the list: both instances are still there, and
  // "a", at index 1, now has 1 event.
  auto signs = s.list_instance_summaries("p", "sign");
  ASSERT_TRUE(signs);
  ASSERT_EQ(signs->size(), 2u);
  EXPECT_EQ((*signs)[1].events, 1);
}

// The one statement tells what the five per-instance reads tell, in their order, also for instances created
// at the same second (in an order other than their ids'), some of them without a version.
TEST(InstanceSummaries, SameAsTheReadsOneInstanceAtATime) {
  Store s = open_ok(":memory:");
  const char* ids[] = {"m", "c", "k", "a", "x", "e", "b", "z", "d", "y", "f", "g"};
  for (std::int64_t n = 0; n < 12; ++n) {
    const std::string id = ids[n];
    // n % 3 gives four instances to each of the seconds 1000, 1001 and 1002, so ties are common
    // and their order is put to the test.
    ASSERT_TRUE(s.create_instance(id, "p", "entry-" + id, 1000 + n % 3));
    // n % 4 gives 0 to 3 versions, each with one save event. The instances at n = 0, 4 and 8 get
    // none.
    for (std::int64_t v = 0; v < n % 4; ++v) {
      ASSERT_TRUE(s.save_version(id, {{"name", id + std::to_string(v)}}, 2000 + n + v));
      ASSERT_TRUE(s.add_event(id, "save", 2000));
    }
    // Signs the instances at n = 1, 6 and 11, each of which has at least one version, so signed
    // and unsigned entries both occur in the listing.
    if (n % 5 == 1) {
      ASSERT_TRUE(s.save_signature(id, {1, std::string(64, 'a'), std::string(128, 'b'), "ed25519", 3000}));
    }
  }
  std::vector<InstanceSummary> want;
  const std::vector<InstanceRow> instances = s.list_instances("p").value();
  for (const InstanceRow& row : instances) {
    auto versions = s.list_versions(row.id).value();
    // Mirrors the join in the single statement, which yields no row for an instance without
    // versions.
    if (versions.empty()) continue;
    // list_versions sorts by ascending number, so the last element is the latest version.
    const FormVersion latest = versions.back();
    want.push_back({row.id, row.entry_id, latest, s.load_version_values(row.id, latest.version_no).value(),
                    s.count_events(row.id, "save").value(), !s.list_signatures(row.id).value().empty()});
  }
  // Twelve instances less the three without a version. The check also keeps the comparison below
  // from passing on two empty lists.
  ASSERT_EQ(want.size(), 9u);
  EXPECT_EQ(s.list_instance_summaries("p", "save").value(), want);
}

// `bytes` as an SQL blob literal.
std::string blob_literal(const Bytes& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "X'";
  // Two digits per byte, high half first: 0x5a becomes 5A.
  for (std::uint8_t b : bytes) out += {kHex[b >> 4], kHex[b & 0xF]};
  return out + "'";
}

// Only the latest version of each instance is opened; the first that does not open or is not the values JSON,
// in the listing's order, fails the whole list.
TEST(InstanceSummaries, ALatestVersionThatDoesNotOpenFailsTheWhole) {
  struct Damage {
    const char* instance;
    int version_no;
    // Pasted unquoted into the UPDATE, so calls such as zeroblob(40) work beside blob literals.
    std::string values_enc;  // SQL expression
  };
  struct Case {
    std::vector<Damage> damages;
    std::string error;  // empty: the listing succeeds
  };
  // In the third case both instances are damaged, and the error of "b" is the one reported, since
  // it was created later and is listed first. The fourth damages just the older versions and the
  // listing succeeds. The last is sealed correctly but holds a number, so it passes the decryption
  // and fails in the parser.
  const Case cases[] = {
      {{{"a", 2, "zeroblob(40)"}}, "crypto: decryption failed (wrong key or tampered data)"},
      {{{"b", 3, "X'0102'"}}, "crypto: sealed value is malformed"},
      {{{"a", 2, "zeroblob(40)"}, {"b", 3, "X'0102'"}}, "crypto: sealed value is malformed"},  // b is listed first
      {{{"a", 1, "zeroblob(40)"}, {"b", 2, "X'0102'"}}, ""},                                   // older versions
      {{{"b", 3, blob_literal(seal(test_key(), as_bytes(R"({"name":1})")))}}, "decrypted value was not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // A new database for each case, so the damage of one does not carry over into the next.
    TempDir dir;
    const std::string path = dir.file("vault.db");
    Store s = open_ok(path);
    fill_summaries(s);
    RawDb raw(path);
    for (const Damage& d : c.damages) {
      raw.exec(std::string("UPDATE form_versions SET values_enc = ") + d.values_enc + " WHERE instance_id = '" +
               d.instance + "' AND version_no = " + std::to_string(d.version_no));
    }
    auto got = s.list_instance_summaries("p", "save");
    if (c.error.empty()) {
      ASSERT_TRUE(got) << got.error().message();
      // "a" and "b"; the instance without a version is left out here too.
      EXPECT_EQ(got->size(), 2u);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), c.error);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// delete_profile

// Two profiles: "p1" with two instances (documents, versions, events, signatures) and three data
// points, "p2" with one instance and one data point.
void fill(Store& s) {
  // Throws on the first write that fails, because the tests below compare row counts that hold
  // only for a complete set-up.
  auto ok = [](auto r) {
    if (!r) throw std::runtime_error(r.error().message());
  };
  ok(s.upsert_profile({"p1", "Ann"}));
  ok(s.upsert_profile({"p2", "Bob"}));
  for (const char* k : {"a", "b", "c"}) ok(s.upsert_data_point("p1", {k, "v"}));
  ok(s.upsert_data_point("p2", {"a", "w"}));
  for (const char* inst : {"i1", "i2"}) {
    ok(s.create_instance(inst, "p1", "w9", 5));
    ok(s.save_version(inst, {{"f", "1"}}, 6));
    ok(s.save_version(inst, {{"f", "2"}}, 7));
    // Only the second version gets a document, so each instance of "p1" has one document and two
    // versions.
    ok(s.save_blob(inst, 2, as_bytes("%PDF")));
    ok(s.add_event(inst, "save", 6));
    ok(s.save_signature(inst, {2, std::string(64, 'a'), std::string(128, 'b'), "ed25519", 8}));
  }
  ok(s.create_instance("j1", "p2", "w4", 5));
  ok(s.save_version("j1", {{"g", "1"}}, 6));
  ok(s.save_blob("j1", 1, as_bytes("%PDF")));
  ok(s.add_event("j1", "save", 6));
  ok(s.save_signature("j1", {1, std::string(64, 'a'), std::string(128, 'b'), "ed25519", 8}));
}

// Lists the rows of the four tables that refer to an instance, each entry prefixed with its
// table's name. Only instance_id is read, so a comparison shows rows lost or added, not changed
// contents. `owner_ids` goes into the SQL as it is and must be a comma-separated list of quoted
// ids.
std::vector<std::string> rows_of(const RawDb& raw, const std::string& owner_ids) {
  std::vector<std::string> out;
  for (const char* t : {"form_blobs", "form_versions", "history_events", "signatures"}) {
    for (auto& r : raw.rows(std::string("SELECT instance_id FROM ") + t + " WHERE instance_id IN (" + owner_ids + ")")) {
      out.push_back(std::string(t) + ":" + r);
    }
  }
  return out;
}

TEST(DeleteProfile, RemovesEverythingOfTheProfileAndNothingElse) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  fill(s);
  RawDb raw(path);
  auto p2_before = rows_of(raw, "'j1'");
  // Two instances, each with one document, two versions, one event and one signature: 10 rows.
  // Without this check the later test for emptiness could pass on a set-up that wrote nothing.
  ASSERT_EQ(rows_of(raw, "'i1','i2'").size(), 2u * (1 + 2 + 1 + 1));

  // The result counts the data points deleted, here "a", "b" and "c", not the instances or their
  // rows.
  EXPECT_EQ(s.delete_profile("p1").value(), 3);

  EXPECT_THAT(rows_of(raw, "'i1','i2'"), IsEmpty());
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM form_instances WHERE profile_id = 'p1'"), 0);
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM data_points WHERE profile_id = 'p1'"), 0);
  EXPECT_THAT(s.list_profiles().value(), ElementsAre(Profile{"p2", "Bob"}));
  // The instance of the other profile has its rows in the same four tables, so a delete without
  // the right filter would show here.
  EXPECT_EQ(rows_of(raw, "'j1'"), p2_before);
  EXPECT_THAT(s.list_instances("p2").value(), ElementsAre(InstanceRow{"j1", "p2", "w4"}));
  EXPECT_THAT(s.list_data_points("p2").value(), ElementsAre(DataPoint{"a", "w"}));
}

TEST(DeleteProfile, UnknownIdReturnsZeroAndChangesNothing) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  fill(s);
  RawDb raw(path);
  auto before = raw.snapshot();
  // An unknown profile is not an error; it simply has no data points to count.
  EXPECT_EQ(s.delete_profile("nobody").value(), 0);
  EXPECT_EQ(raw.snapshot(), before);
}

TEST(DeleteProfile, ProfileWithoutDataPointsReturnsZeroButDeletesItsForms) {
  Store s = open_ok(":memory:");
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  ASSERT_TRUE(s.create_instance("i", "p", "e", 1));
  ASSERT_TRUE(s.save_version("i", {}, 1));
  // 0 does not mean that nothing was deleted: this profile has no data points, but its row, its
  // instance and the version all go.
  EXPECT_EQ(s.delete_profile("p").value(), 0);
  EXPECT_THAT(s.list_instances("p").value(), IsEmpty());
  EXPECT_THAT(s.list_versions("i").value(), IsEmpty());
  EXPECT_THAT(s.list_profiles().value(), IsEmpty());
}

// A failure at any step, injected by a trigger that another connection put into the file, leaves
// every row in place, and the store's connection is left usable (no transaction, no lock held).
struct FailureCase {
  const char* name;
  // A null pointer selects the foreign-key set-up in the test body instead of a trigger from this
  // table.
  const char* trigger;  // body after "CREATE TRIGGER boom "
  const char* message;
};

// The kinds of RAISE leave different states behind. ABORT undoes the failing statement, while FAIL
// keeps what that statement had already changed, so only rolling back the whole transaction brings
// those rows back. ROLLBACK ends the transaction inside SQLite, so the store's clean-up then finds
// none open and must still report the injected error.
const FailureCase kFailures[] = {
    {"first blobs delete", "BEFORE DELETE ON form_blobs BEGIN SELECT RAISE(ABORT, 'injected'); END",
     "db: injected"},
    {"second instance blobs", "BEFORE DELETE ON form_blobs WHEN OLD.instance_id = 'i2' BEGIN "
                              "SELECT RAISE(ABORT, 'injected'); END", "db: injected"},
    {"versions", "BEFORE DELETE ON form_versions WHEN OLD.instance_id = 'i2' BEGIN SELECT RAISE(ABORT, 'injected'); END",
     "db: injected"},
    {"history events", "BEFORE DELETE ON history_events BEGIN SELECT RAISE(FAIL, 'injected'); END",
     "db: injected"},
    {"signatures", "BEFORE DELETE ON signatures WHEN OLD.instance_id = 'i2' BEGIN SELECT RAISE(ABORT, 'injected'); END",
     "db: injected"},
    {"instances", "BEFORE DELETE ON form_instances BEGIN SELECT RAISE(ABORT, 'injected'); END", "db: injected"},
    {"data points after one", "AFTER DELETE ON data_points WHEN OLD.key = 'b' BEGIN SELECT RAISE(FAIL, 'injected'); END",
     "db: injected"},
    {"profile row last", "BEFORE DELETE ON profiles BEGIN SELECT RAISE(ABORT, 'injected'); END", "db: injected"},
    {"trigger rolls back itself", "BEFORE DELETE ON profiles BEGIN SELECT RAISE(ROLLBACK, 'injected'); END",
     "db: injected"},
    // A real constraint: a row that still refers to the profile (written with foreign keys off).
    {"foreign key", nullptr, "db: FOREIGN KEY constraint failed"},
};

class DeleteProfileFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DeleteProfileFailure, LeavesEveryRowInPlace) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  fill(s);
  RawDb raw(path);
  if (GetParam().trigger != nullptr) {
    // Added after fill(), through the other connection. The trigger belongs to the file's schema,
    // so the store's connection runs it too.
    raw.exec(std::string("CREATE TRIGGER boom ") + GetParam().trigger);
  } else {
    // data_points rows are deleted before the profile row, so only a row the DELETE does not see can
    // break the foreign key: a trigger adds one for the profile as its rows go.
    raw.exec("CREATE TRIGGER boom AFTER DELETE ON data_points WHEN OLD.key = 'c' BEGIN "
             "INSERT INTO data_points VALUES('p1', 'late', X'00', 0); END");
  }
  // Taken once the trigger is in place, so the comparison covers just what delete_profile did.
  auto before = raw.snapshot();

  auto r = s.delete_profile("p1");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), StoreError::Kind::Db);
  EXPECT_EQ(r.error().message(), GetParam().message);
  // Compares the whole snapshot, so rows deleted by steps that had succeeded before the failure
  // must be back as well.
  EXPECT_EQ(raw.snapshot(), before);

  // Nothing is left open: another connection can write at once (no lock held by the store).
  sqlite3_busy_timeout(raw.get(), 0);
  // Dropping the trigger needs the write lock. With a busy timeout of 0 it fails at once if the
  // store still holds a lock, and it also removes the cause of the failure for the retry below.
  raw.exec("DROP TRIGGER boom");
  // The same call on the same connection now runs through and counts all three data points, so the
  // failed attempt had deleted none of them for good.
  EXPECT_EQ(s.delete_profile("p1").value(), 3);
  EXPECT_THAT(s.list_profiles().value(), ElementsAre(Profile{"p2", "Bob"}));
}

// gtest allows only letters, digits and underscores in these names, so "first blobs delete"
// becomes first_blobs_delete. Names that differ just in other characters would collide.
INSTANTIATE_TEST_SUITE_P(Table, DeleteProfileFailure, ::testing::ValuesIn(kFailures), [](const auto& tp) {
  std::string n = tp.param.name;
  // The cast matters because std::isalnum is undefined for negative values, which a plain char may
  // hold.
  for (char& c : n) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// Transactions for a command's several writes.

TEST(Transaction, KeepsNothingUnlessCommittedAndNeverStaysOpen) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  RawDb raw(path);
  {
    // The writes go through the store, not through `tx`; the object only marks the transaction on
    // the store's connection. Leaving the block without commit() rolls both writes back.
    auto tx = s.begin_transaction();
    ASSERT_TRUE(tx);
    ASSERT_TRUE(s.upsert_data_point("p", {"a", "1"}));
    ASSERT_TRUE(s.create_instance("i", "p", "w9", 1));
    // Another transaction cannot start inside this one.
    EXPECT_EQ(s.begin_transaction().error().message(), "db: cannot start a transaction within a transaction");
  }
  // Read through the other connection after the block has ended, so it shows what really reached
  // the file.
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM data_points"), 0);
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM form_instances"), 0);

  try {
    auto tx = s.begin_transaction();
    ASSERT_TRUE(tx);
    ASSERT_TRUE(s.upsert_data_point("p", {"a", "1"}));
    // Unwinding destroys `tx` before the handler runs, so the rollback needs no code in the catch
    // block.
    throw std::runtime_error("fails part-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM data_points"), 0);

  {
    auto tx = s.begin_transaction();
    ASSERT_TRUE(tx);
    ASSERT_TRUE(s.upsert_data_point("p", {"a", "1"}));
    ASSERT_TRUE(s.upsert_data_point("p", {"b", "2"}));
    // From here on both data points are in the file; the end of the block must not undo them.
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM data_points"), 2);
  // Writes outside a transaction commit at once again.
  ASSERT_TRUE(s.upsert_data_point("p", {"c", "3"}));
  // The third point is visible to the other connection without any commit() call, so the finished
  // transaction left the store in its normal mode.
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM data_points"), 3);
}

TEST(Transaction, ACommitThatMeetsALockIsRolledBack) {
  TempDir dir;
  std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
  RawDb raw(path);
  {
    auto tx = s.begin_transaction();
    ASSERT_TRUE(tx);
    ASSERT_TRUE(s.upsert_data_point("p", {"a", "1"}));
    // A reader of the other program keeps its shared lock while the commit waits out the busy time.
    raw.exec("BEGIN; SELECT COUNT(*) FROM profiles;");
    // The reader's shared lock is held across this call, so the commit waits for the busy time and
    // then gives up. That wait makes this test slower than the others.
    auto committed = tx->commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().message(), "db: database is locked");
    // Ends the reader's own transaction and releases its lock, so that the checks below do not
    // meet it.
    raw.exec("COMMIT");
  }
  // The failed commit must not leave the write pending for a later commit to carry into the file.
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM data_points"), 0);
  // delete_profile runs in a transaction of its own and would be refused if the failed one were
  // still open. Success is what counts here, not the number returned.
  EXPECT_TRUE(s.delete_profile("nobody"));
}

}  // namespace
}  // namespace vtn
