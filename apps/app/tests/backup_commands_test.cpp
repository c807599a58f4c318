/*
 * Exports a profile's values to a passphrase-sealed file and imports such files into profiles,
 * using real vaults from the forms fixture. Some tests go through export_vault and back; others
 * seal a hand-written plaintext with backup_of, which reaches import_vault with contents an export
 * would not produce. After a refused import the tests read the profile back, since an error must
 * leave the stored values as they were.
 */
#include "backup_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core-crypto/backup.h"
#include "forms_fixture.h"

namespace vtn {
namespace {

using testing::key_of;
using testing::TestVault;

using Values = std::map<std::string, std::string>;

constexpr const char* kPass = "correct horse";
constexpr const char* kTampered = "wrong passphrase or the file was tampered with";

// A backup file around any plaintext; few iterations keep the tests quick (any count opens).
Bytes backup_of(std::string_view plaintext, std::string_view passphrase = kPass) {
  return seal_with_passphrase_iters(as_bytes(passphrase), as_bytes(plaintext), 1000);
}

// A failed read is reported as a test failure and gives an empty map, so the caller's comparison
// still runs.
Values values_of(TestVault& vault, const std::string& profile) {
  auto v = vault.store().profile_values(profile);
  EXPECT_TRUE(v) << v.error().message();
  return v.value_or(Values{});
}

TEST(Backup, RoundTripBetweenVaultsWithDifferentKeys) {
  TestVault from(key_of(0x01));
  from.add_profile("alice", {{"full_name", "Mara \"Q\" Quill"},
                             {"city", "K\u00f8benhavn"},
                             {"photo", "data:image/png;base64,iVBORw0KGgo="},
                             {"empty", ""}});
  auto file = export_vault(from.state(), "alice", kPass);
  ASSERT_TRUE(file) << file.error();
  ASSERT_GE(file->size(), kBackupOverhead);

  // Nothing in the file names the profile or the vault: it goes into another profile elsewhere.
  TestVault to(key_of(0x02));
  to.add_profile("bob", {{"city", "Oslo"}, {"keep", "untouched"}});
  auto imported = import_vault(to.state(), "bob", kPass, *file);
  ASSERT_TRUE(imported) << imported.error();
  // Counts the values written, including the empty one and `city`, which replaces "Oslo"; `keep`
  // is not in the file and does not count.
  EXPECT_EQ(*imported, 4);
  EXPECT_EQ(values_of(to, "bob"), (Values{{"city", "K\u00f8benhavn"},
                                          {"empty", ""},
                                          {"full_name", "Mara \"Q\" Quill"},
                                          {"keep", "untouched"},
                                          {"photo", "data:image/png;base64,iVBORw0KGgo="}}));
  // Imported values carry updated_at 0; the others keep theirs.
  auto timed = to.store().list_data_points_timed("bob");
  ASSERT_TRUE(timed);
  // The loop covers `keep` as well, so it relies on add_profile having stored that value with
  // updated_at 0.
  for (const auto& dp : *timed) EXPECT_EQ(dp.updated_at, 0) << dp.key;
}

TEST(Backup, EnvelopeInsideTheFile) {
  TestVault vault;
  vault.add_profile("p", {{"b", "2"}, {"a", "1"}});
  vault.add_profile("none");
  struct Case {
    const char* profile;
    const char* plaintext;
  };
  // The plaintext is compared byte for byte, so member order matters: `a` comes before `b`
  // although the profile was given them the other way round.
  for (const Case& c : {Case{"p", R"({"data":{"a":"1","b":"2"},"v":1})"}, Case{"none", R"({"data":{},"v":1})"}}) {
    SCOPED_TRACE(c.profile);
    auto file = export_vault(vault.state(), c.profile, kPass);
    ASSERT_TRUE(file) << file.error();
    auto opened = open_with_passphrase(as_bytes(kPass), *file);
    ASSERT_TRUE(opened);
    EXPECT_EQ(to_string(*opened), c.plaintext);
  }
  // An empty profile's backup imports nothing.
  auto file = export_vault(vault.state(), "none", kPass);
  ASSERT_TRUE(file);
  // Comparing the result with a plain number also fails if the import returned an error.
  EXPECT_EQ(import_vault(vault.state(), "p", kPass, *file), 0);
  EXPECT_EQ(values_of(vault, "p"), (Values{{"a", "1"}, {"b", "2"}}));
}

TEST(Backup, PassphraseIsCountedInBytesAndNeverTrimmed) {
  TestVault vault;
  vault.add_profile("p", {{"k", "v"}});
  // Seven bytes, one short of the minimum.
  EXPECT_EQ(export_vault(vault.state(), "p", "seven77"),
            std::unexpected(std::string("choose a backup passphrase (8+ characters)")));
  EXPECT_EQ(export_vault(vault.state(), "p", ""),
            std::unexpected(std::string("choose a backup passphrase (8+ characters)")));
  // Four two-byte characters are eight bytes.
  ASSERT_TRUE(export_vault(vault.state(), "p", "\u00e9\u00e9\u00e9\u00e9"));

  auto spaced = export_vault(vault.state(), "p", "trailing ");
  ASSERT_TRUE(spaced);
  vault.add_profile("q");
  // Without its space the passphrase still has 8 bytes, so its length cannot explain the refusal:
  // the space itself is part of the secret.
  EXPECT_EQ(import_vault(vault.state(), "q", "trailing", *spaced), std::unexpected(std::string(kTampered)));
  EXPECT_EQ(import_vault(vault.state(), "q", "trailing ", *spaced), 1);
}

TEST(Backup, UnopenableFilesChangeNothing) {
  TestVault vault;
  vault.add_profile("p", {{"k", "before"}});
  const Bytes good = backup_of(R"({"data":{"k":"after"},"v":1})");
  // Flips one bit in a copy, so `good` stays intact for the other cases and for the final import.
  auto flipped = [&](std::size_t at) {
    Bytes b = good;
    b[at] ^= 0x01;
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
    std::string passphrase;
  };
  // Each case must give the same text, so the error does not tell a wrong passphrase from a
  // damaged, shortened or empty file.
  const std::vector<Case> cases = {
      {"wrong passphrase", good, "another passphrase"},
      {"magic byte", flipped(0), kPass},
      {"iteration count", flipped(8), kPass},
      {"salt byte", flipped(12), kPass},
      {"nonce byte", flipped(28), kPass},
      {"ciphertext byte", flipped(45), kPass},
      {"last tag byte", flipped(good.size() - 1), kPass},
      {"truncated", Bytes(good.begin(), good.end() - 1), kPass},
      {"header only", Bytes(good.begin(), good.begin() + 40), kPass},
      {"empty", Bytes{}, kPass},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(import_vault(vault.state(), "p", c.passphrase, c.file), std::unexpected(std::string(kTampered)));
  }
  EXPECT_EQ(values_of(vault, "p"), (Values{{"k", "before"}}));
  // The unchanged file does import, which shows that the refusals above came from the changes and
  // not from a bad starting file.
  EXPECT_EQ(import_vault(vault.state(), "p", kPass, good), 1);
  EXPECT_EQ(values_of(vault, "p"), (Values{{"k", "after"}}));
}

TEST(Backup, WhatTheDataMemberHolds) {
  TestVault vault;
  vault.add_profile("p", {{"n", "kept"}});
  // Non-string members are skipped and not counted; a repeated key takes its last value.
  EXPECT_EQ(import_vault(vault.state(), "p", kPass,
                         backup_of(R"({"v":1,"data":{"a":"1","a":"2","n":5,"o":{"x":"y"},"z":"last"}})")),
            2);
  EXPECT_EQ(values_of(vault, "p"), (Values{{"a", "2"}, {"n", "kept"}, {"z", "last"}}));

  EXPECT_EQ(import_vault(vault.state(), "p", kPass, backup_of(R"({"v":1})")),
            std::unexpected(std::string("no data in backup")));
  auto not_json = import_vault(vault.state(), "p", kPass, backup_of("plain words"));
  ASSERT_FALSE(not_json);
  // Looks for a part of the message, because the rest of it depends on where the reader stopped.
  EXPECT_NE(not_json.error().find("parse error"), std::string::npos) << not_json.error();
  EXPECT_EQ(values_of(vault, "p"), (Values{{"a", "2"}, {"n", "kept"}, {"z", "last"}}));
}

TEST(Backup, UnknownProfileIsRefusedByTheStore) {
  TestVault vault;
  EXPECT_EQ(import_vault(vault.state(), "ghost", kPass, backup_of(R"({"data":{"a":"1"}})")),
            std::unexpected(std::string("db: FOREIGN KEY constraint failed")));
  EXPECT_TRUE(values_of(vault, "ghost").empty());
  // Nothing to write, nothing to refuse.
  EXPECT_EQ(import_vault(vault.state(), "ghost", kPass, backup_of(R"({"data":{"n":1}})")), 0);
}

// All values or none: a write that fails part-way leaves the profile as it was, replaced values included.
TEST(Backup, AnImportThatFailsPartWayImportsNothing) {
  TestVault vault;
  vault.add_profile("p", {{"a", "old a"}, {"k", "kept"}});
  // Fails the insert of `c`, which lies between other keys, so values may already have been
  // written by then. RAISE(ABORT) undoes just the current statement and keeps earlier ones of the
  // same transaction, so restoring "old a" depends on the import rolling back as a whole.
  vault.exec_sql("CREATE TRIGGER boom BEFORE INSERT ON data_points WHEN NEW.key = 'c' "
                 "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_EQ(import_vault(vault.state(), "p", kPass, backup_of(R"({"data":{"a":"new a","b":"new b","c":"x","d":"y"}})")),
            std::unexpected(std::string("db: injected")));
  EXPECT_EQ(values_of(vault, "p"), (Values{{"a", "old a"}, {"k", "kept"}}));
  vault.exec_sql("DROP TRIGGER boom");
  // With the trigger gone the same two values go in, so the trigger was what stopped them before.
  EXPECT_EQ(import_vault(vault.state(), "p", kPass, backup_of(R"({"data":{"a":"new a","b":"new b"}})")), 2);
  EXPECT_EQ(values_of(vault, "p"), (Values{{"a", "new a"}, {"b", "new b"}, {"k", "kept"}}));
}

TEST(Backup, ExportFailsOnAValueThatDoesNotOpen) {
  TestVault vault;
  vault.add_profile("p", {{"k", "v"}});
  // A second state over the same vault but with another key. Opening it succeeds; the wrong key
  // shows when the export decrypts a value.
  AppState other(vault.state().data_dir, vault.reopen_with_key(key_of(0x99)), key_of(0x22));
  {
    // Opens the session directly, without a passphrase, so that the export gets past the lock. The
    // block ends before export_vault is called, so the mutex is not held during that call.
    std::scoped_lock lock(other.unlocked->mutex);
    other.unlocked->value = true;
  }
  EXPECT_EQ(export_vault(other, "p", kPass),
            std::unexpected(std::string("crypto: decryption failed (wrong key or tampered data)")));
}

}  // namespace
}  // namespace vtn
