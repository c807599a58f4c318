/*
 * Runs the key loaders over an in-memory credential store and in-memory files. A World is built
 * from one state each for store entry, key file and vault, and remembers what it held; a test then
 * calls the loader and compares the returned key and the contents afterwards with the expected
 * ones. Two tables cover the combinations for load_or_create_key and for the host's
 * read_vault_key. Single tests cover a key that cannot be stored, the unguarded signing key and a
 * repeated start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "app-shared/keys.h"
#include "core-crypto/hex.h"
#include "core-crypto/signing.h"
#include "platform/memory_credential_store.h"
#include "platform/memory_files.h"

namespace {

namespace fs = std::filesystem;
using vtn::Key32;
using vtn::platform::MemoryCredentialStore;
using vtn::platform::MemoryFiles;

// Gives 32 consecutive byte values. The three keys below span 0x10 to 0x2F, 0x40 to 0x5F and 0xA0
// to 0xBF, so they share no byte and a result shows where it came from.
Key32 pattern(std::uint8_t first) {
  Key32 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(first + i);
  return k;
}
const Key32 kStoreKey = pattern(0x10);
const Key32 kFileKey = pattern(0x40);
const Key32 kNewKey = pattern(0xA0);

// Going through unsigned char matters because toupper is undefined for negative values other than
// EOF. The hex of kStoreKey contains letters, as in 1a to 1f, so its upper-case form really
// differs.
std::string upper(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// What the credential store holds or does for the slot's entry.
enum class Cred { Missing, Lower, Upper, Hex63, Hex65, Newline, ReadFails, HandleFails, WriteFails };
// What the slot's file holds: 31, 32 or 33 bytes (the first of kFileKey's bytes, padded), or a read error.
enum class File { Absent, B31, B32, B33, Unreadable };
// vault.db: none, one without sealed values, one holding sealed values, or one whose content cannot be read.
enum class Vault { Absent, Empty, Sealed, Unreadable };

// The source the returned key must have; Error means that no key is returned.
enum class Got { StoreKey, FileKey, NewKey, Error };
// FileKey is the adoption of a file's key, NewKey a freshly made key; a failed write counts as
// Same.
enum class CredAfter { Same, FileKey, NewKey };
// There is no FileKey here because the loader leaves a usable key file as it is.
enum class FileAfter { Same, NewKey };

// The enumerator's value is the index, so the names must keep the order of the enum and a new
// enumerator needs an entry at the same position. The other two overloads depend on order in the
// same way.
std::string_view name(Cred c) {
  constexpr std::string_view names[] = {"Missing", "Lower",     "Upper",       "Hex63",     "Hex65",
                                        "Newline", "ReadFails", "HandleFails", "WriteFails"};
  return names[static_cast<int>(c)];
}
std::string_view name(Vault v) {
  // The separator is part of the name because this text is appended directly to the file's name;
  // an absent vault then adds nothing to the test name.
  constexpr std::string_view names[] = {"", "_EmptyVault", "_SealedVault", "_UnreadableVault"};
  return names[static_cast<int>(v)];
}
std::string_view name(File f) {
  constexpr std::string_view names[] = {"NoFile", "File31", "File32", "File33", "FileUnreadable"};
  return names[static_cast<int>(f)];
}

const fs::path kDataDir = "/data";

// A credential store and a data directory in one of the states above.
struct World {
  MemoryCredentialStore credentials;
  MemoryFiles files;
  // The contents before the call, against which the Same outcomes are compared.
  std::optional<std::string> cred_before;
  std::optional<MemoryFiles::File> file_before;
  fs::path file;

  // Kept for probe(), which answers from this state and not from the bytes of the vault file.
  Vault vault;

  World(const vtn::KeySlot& slot, Cred cred, File file_state, Vault vault_state)
      : file(kDataDir / slot.file_name), vault(vault_state) {
    // The store is given kStoreKey while the file is built from kFileKey, so a test can tell which
    // source was used even when both are usable.
    const std::string hex = vtn::hex_encode_32(kStoreKey);
    const std::string_view service = vtn::kCredentialService;
    switch (cred) {
      case Cred::Missing: break;
      case Cred::Lower: credentials.put(service, slot.user, hex); break;
      case Cred::Upper: credentials.put(service, slot.user, upper(hex)); break;
      case Cred::Hex63: credentials.put(service, slot.user, hex.substr(0, 63)); break;
      case Cred::Hex65: credentials.put(service, slot.user, hex + "0"); break;
      // The value is 64 good digits and one more character; the loader must reject it and not trim
      // it.
      case Cred::Newline: credentials.put(service, slot.user, hex + "\n"); break;
      case Cred::ReadFails:
        // A good value sits behind the failure, so the case differs from Missing: the loader must
        // not take the error for "no such entry" and write over it.
        credentials.put(service, slot.user, hex);
        credentials.fail_read = true;
        break;
      case Cred::HandleFails:
        credentials.put(service, slot.user, hex);
        credentials.fail_entry = true;
        break;
      // Nothing is put, so the entry reads as missing and the loader goes on to try the write that
      // fails.
      case Cred::WriteFails: credentials.fail_write = true; break;
    }
    std::vector<std::uint8_t> content(kFileKey.begin(), kFileKey.end());
    switch (file_state) {
      case File::Absent: break;
      // Drops one of the 32 bytes and falls through to share the write below, which then stores
      // 31.
      case File::B31: content.pop_back(); [[fallthrough]];
      case File::B32: files.put(file, content, 0600); break;
      case File::B33:
        content.push_back(0x0A);
        files.put(file, content, 0600);
        break;
      case File::Unreadable:
        // The file is put in place before its reads are made to fail. The loader must see an error
        // other than NotFound, or it would treat the file as absent and make a key.
        files.put(file, content, 0600);
        files.fail_reads_of(file);
        break;
    }
    // The two bytes are no database; they only make the file exist. What the vault is said to hold
    // comes from probe().
    if (vault != Vault::Absent) files.put(kDataDir / vtn::kVaultDbFile, std::vector<std::uint8_t>{'d', 'b'});
    // Both snapshots come last, so they include all of the set-up and a later difference is due to
    // the call under test.
    cred_before = credentials.secret(service, slot.user);
    file_before = files.file(file);
  }

  // What the vault file holds, as the real probe would tell it.
  vtn::SealedValueProbe probe() const {
    // The state is captured by copy, so the returned function does not refer to this World. Absent
    // and Empty both answer false, Sealed answers true, and Unreadable gives a reason instead of
    // an answer.
    return [v = vault](const fs::path& db) -> std::expected<bool, std::string> {
      // Also checks that the loader asks about vault.db in the data directory it was given.
      EXPECT_EQ(db, kDataDir / vtn::kVaultDbFile);
      if (v == Vault::Unreadable) return std::unexpected(std::string("file is not a database"));
      return v == Vault::Sealed;
    };
  }
};

// Looks for each test key as lower-case hex, as upper-case hex and as raw bytes, since an error
// text could carry a key in any of these forms.
void expect_no_key_in(const std::string& text) {
  for (const Key32& k : {kStoreKey, kFileKey, kNewKey}) {
    const std::string hex = vtn::hex_encode_32(k);
    EXPECT_EQ(text.find(hex), std::string::npos) << text;
    EXPECT_EQ(text.find(upper(hex)), std::string::npos) << text;
    EXPECT_EQ(text.find(std::string(k.begin(), k.end())), std::string::npos) << text;
  }
}

// The first three fields set up a World; the last three say what must be returned and what the
// store and the file must hold afterwards.
struct KeyCase {
  Cred cred;
  File file;
  Vault vault;
  Got got;
  CredAfter cred_after;
  FileAfter file_after;
};

// GoogleTest finds this overload by argument type and uses it to show a failing row by its state
// names.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << name(c.cred) << " " << name(c.file) << name(c.vault);
}

class VaultKeyLoading : public ::testing::TestWithParam<KeyCase> {};

TEST_P(VaultKeyLoading, PicksTheKeyAndWritesOnlyWhatItMust) {
  const KeyCase& c = GetParam();
  World w(vtn::kVaultKeySlot, c.cred, c.file, c.vault);
  // Counts calls of the factory. A key that was made and then dropped would not show in the
  // returned value, but it would show here.
  int made = 0;
  const auto key = vtn::load_or_create_key(
      vtn::kVaultKeySlot, w.credentials, w.files, kDataDir,
      [&] {
        ++made;
        return kNewKey;
      },
      w.probe());

  switch (c.got) {
    case Got::StoreKey: EXPECT_EQ(key, kStoreKey); break;
    case Got::FileKey: EXPECT_EQ(key, kFileKey); break;
    case Got::NewKey: EXPECT_EQ(key, kNewKey); break;
    case Got::Error:
      // This must stop the test when a key was returned, because error() may only be called on a
      // failed result.
      ASSERT_FALSE(key);
      EXPECT_NE(key.error().find("vault key"), std::string::npos) << key.error();
      expect_no_key_in(key.error());
      break;
  }
  EXPECT_EQ(made, c.got == Got::NewKey ? 1 : 0) << "a key is made only when none exists";

  const auto cred_after = w.credentials.secret(vtn::kCredentialService, "vault-key");
  switch (c.cred_after) {
    // For a bad stored value this proves that it was left alone, even when a new key went into the
    // file.
    case CredAfter::Same: EXPECT_EQ(cred_after, w.cred_before); break;
    case CredAfter::FileKey: EXPECT_EQ(cred_after, vtn::hex_encode_32(kFileKey)); break;
    case CredAfter::NewKey: EXPECT_EQ(cred_after, vtn::hex_encode_32(kNewKey)); break;
  }
  const auto file_after = w.files.file(w.file);
  if (c.file_after == FileAfter::Same) {
    // An absent file must stay absent; only when both are present can the bytes be compared.
    ASSERT_EQ(file_after.has_value(), w.file_before.has_value());
    if (file_after) {
      EXPECT_EQ(file_after->data, w.file_before->data);
    }
  } else {
    ASSERT_TRUE(file_after);
    EXPECT_EQ(file_after->data, std::vector<std::uint8_t>(kNewKey.begin(), kNewKey.end()));
    // The mode is checked for a newly written key only; the prepared files already carry 0600.
    EXPECT_EQ(file_after->mode, 0600u);
  }
}

// Short names for the table. Vault and File share the names Absent and Unreadable, so their values
// are not imported with the enums below, and CredAfter and FileAfter stay qualified because they
// share names with Got and each other.
constexpr Vault NoDb = Vault::Absent;
constexpr Vault Db = Vault::Sealed;
constexpr Vault EmptyDb = Vault::Empty;
using enum Cred;
using enum Got;

// Two rows traced: with Hex63, B31 and EmptyDb the entry does not decode, 31 bytes are no key and
// the probe answers false, so a new key replaces the file and the entry stays. With Missing, B32
// and Db the file's key is returned and adopted before the guard is reached, so the sealed values
// do not block it. A new row needs its own mix of the first three fields, as the test name is
// built from them.
INSTANTIATE_TEST_SUITE_P(
    Table, VaultKeyLoading,
    ::testing::Values(
        // A store value that decodes wins over any file, which is not even read.
        KeyCase{Lower, File::Absent, NoDb, StoreKey, CredAfter::Same, FileAfter::Same},
        KeyCase{Lower, File::B31, NoDb, StoreKey, CredAfter::Same, FileAfter::Same},
        KeyCase{Lower, File::B32, NoDb, StoreKey, CredAfter::Same, FileAfter::Same},
        KeyCase{Lower, File::B33, NoDb, StoreKey, CredAfter::Same, FileAfter::Same},
        KeyCase{Lower, File::Unreadable, Db, StoreKey, CredAfter::Same, FileAfter::Same},
        KeyCase{Upper, File::Absent, NoDb, StoreKey, CredAfter::Same, FileAfter::Same},
        KeyCase{Upper, File::B32, Db, StoreKey, CredAfter::Same, FileAfter::Same},
        // A missing entry adopts a 32-byte file and otherwise gets a new key; the file is left as it is.
        KeyCase{Missing, File::Absent, NoDb, NewKey, CredAfter::NewKey, FileAfter::Same},
        KeyCase{Missing, File::B31, NoDb, NewKey, CredAfter::NewKey, FileAfter::Same},
        KeyCase{Missing, File::B32, NoDb, FileKey, CredAfter::FileKey, FileAfter::Same},
        KeyCase{Missing, File::B33, NoDb, NewKey, CredAfter::NewKey, FileAfter::Same},
        KeyCase{Missing, File::Absent, EmptyDb, NewKey, CredAfter::NewKey, FileAfter::Same},
        KeyCase{Missing, File::B32, Db, FileKey, CredAfter::FileKey, FileAfter::Same},
        // An unreadable file may hold the key: nothing is made in its place.
        KeyCase{Missing, File::Unreadable, NoDb, Error, CredAfter::Same, FileAfter::Same},
        // A bad store value stays; a 32-byte file is used, otherwise the file gets a new key.
        KeyCase{Hex63, File::Absent, NoDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{Hex63, File::B32, NoDb, FileKey, CredAfter::Same, FileAfter::Same},
        KeyCase{Hex65, File::B31, NoDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{Hex65, File::B32, NoDb, FileKey, CredAfter::Same, FileAfter::Same},
        KeyCase{Newline, File::B33, NoDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{Newline, File::B32, NoDb, FileKey, CredAfter::Same, FileAfter::Same},
        // A store that cannot be read or addressed: the file alone.
        KeyCase{ReadFails, File::Absent, NoDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{ReadFails, File::B31, NoDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{ReadFails, File::B32, NoDb, FileKey, CredAfter::Same, FileAfter::Same},
        KeyCase{ReadFails, File::B33, NoDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{HandleFails, File::Absent, NoDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{HandleFails, File::B32, NoDb, FileKey, CredAfter::Same, FileAfter::Same},
        KeyCase{HandleFails, File::B33, NoDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        // A missing entry that cannot be written: the file keeps the new key.
        KeyCase{WriteFails, File::Absent, NoDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{WriteFails, File::B31, NoDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{WriteFails, File::B32, NoDb, FileKey, CredAfter::Same, FileAfter::Same},
        KeyCase{WriteFails, File::B33, NoDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{WriteFails, File::Absent, EmptyDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        // A vault that holds sealed values, whatever the store answered: their key is out of reach or
        // lost, and no run replaces it. A reachable store without an entry is no exception.
        KeyCase{Missing, File::Absent, Db, Error, CredAfter::Same, FileAfter::Same},
        KeyCase{Missing, File::B31, Db, Error, CredAfter::Same, FileAfter::Same},
        KeyCase{WriteFails, File::Absent, Db, Error, CredAfter::Same, FileAfter::Same},
        KeyCase{Missing, File::Absent, Vault::Unreadable, Error, CredAfter::Same, FileAfter::Same},
        KeyCase{ReadFails, File::Absent, Vault::Unreadable, Error, CredAfter::Same, FileAfter::Same},
        // A vault with nothing sealed (made by the companion host, or profiles alone) never blocks.
        KeyCase{ReadFails, File::Absent, EmptyDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{HandleFails, File::Absent, EmptyDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{Hex63, File::B31, EmptyDb, NewKey, CredAfter::Same, FileAfter::NewKey},
        KeyCase{Hex63, File::Absent, Db, Error, CredAfter::Same, FileAfter::Same},
        KeyCase{Newline, File::B31, Db, Error, CredAfter::Same, FileAfter::Same},
        KeyCase{ReadFails, File::Absent, Db, Error, CredAfter::Same, FileAfter::Same},
        KeyCase{ReadFails, File::B33, Db, Error, CredAfter::Same, FileAfter::Same},
        KeyCase{ReadFails, File::B32, Db, FileKey, CredAfter::Same, FileAfter::Same},
        KeyCase{HandleFails, File::Absent, Db, Error, CredAfter::Same, FileAfter::Same}),
    [](const ::testing::TestParamInfo<KeyCase>& p) {
      // Gives names such as Missing_NoFile_SealedVault; GoogleTest requires them to be unique and
      // made of letters, digits and underscores.
      return std::string(name(p.param.cred)) + "_" + std::string(name(p.param.file)) + std::string(name(p.param.vault));
    });

TEST(KeyLoading, AKeyThatCanBeStoredNowhereEndsWithAnError) {
  // The two states reach the file by different ways: with WriteFails the store is tried first and
  // refuses, with ReadFails it is skipped because it never answered that the entry is missing.
  for (Cred cred : {WriteFails, ReadFails}) {
    World w(vtn::kVaultKeySlot, cred, File::Absent, NoDb);
    // Set after the World is built, and for the key file alone.
    w.files.fail_writes_to(w.file);
    const auto key =
        vtn::load_or_create_key(vtn::kVaultKeySlot, w.credentials, w.files, kDataDir, [] { return kNewKey; }, w.probe());
    ASSERT_FALSE(key) << name(cred);
    EXPECT_NE(key.error().find("could be stored nowhere"), std::string::npos) << key.error();
    // The text must say where the last attempt failed, so the user can find the file.
    EXPECT_NE(key.error().find(w.file.string()), std::string::npos) << key.error();
    expect_no_key_in(key.error());
    EXPECT_EQ(w.credentials.secret(vtn::kCredentialService, "vault-key"), w.cred_before);
    EXPECT_FALSE(w.files.file(w.file));
  }
}

// Signatures carry their own public key, so a new signing key loses nothing.
TEST(KeyLoading, TheSigningKeyIsMadeEvenBesideAnExistingVault) {
  // The same state with the vault slot is an Error row in the table above; here the slot's guard
  // is off, so the probe is not asked. The failing read sends the new key to the file.
  World w(vtn::kSigningKeySlot, ReadFails, File::Absent, Db);
  const auto key =
      vtn::load_or_create_key(vtn::kSigningKeySlot, w.credentials, w.files, kDataDir, [] { return kNewKey; }, w.probe());
  EXPECT_EQ(key, kNewKey);
  ASSERT_TRUE(w.files.file(kDataDir / "sign.key"));
  EXPECT_EQ(w.files.file(kDataDir / "sign.key")->mode, 0600u);
}

TEST(KeyLoading, TwoStartsGiveTheSameKeysAndTheSecondWritesNothing) {
  MemoryCredentialStore credentials;
  MemoryFiles files;
  const auto vault1 = vtn::load_or_create_vault_key(credentials, files, kDataDir);
  const auto sign1 = vtn::load_or_create_signing_key(credentials, files, kDataDir);
  ASSERT_TRUE(vault1);
  ASSERT_TRUE(sign1);
  // Each slot must get a key of its own, although both run through the same algorithm.
  EXPECT_NE(*vault1, *sign1);
  EXPECT_EQ(credentials.secret(vtn::kCredentialService, "vault-key"), vtn::hex_encode_32(*vault1));
  EXPECT_EQ(credentials.secret(vtn::kCredentialService, "sign-key"), vtn::hex_encode_32(*sign1));
  // Building a signing key from the returned seed and taking its seed again must give the same 32
  // bytes, or a later start would sign with another key.
  EXPECT_EQ(vtn::signing_key_from_seed(*sign1).seed(), *sign1);
  // The store accepted both keys, so the fallback files must not appear.
  EXPECT_FALSE(files.exists(kDataDir / "vault.key"));
  EXPECT_FALSE(files.exists(kDataDir / "sign.key"));

  // Taken after the first start, so only writes made by the second one can change the count.
  const int writes = credentials.writes();
  EXPECT_EQ(vtn::load_or_create_vault_key(credentials, files, kDataDir), vault1);
  EXPECT_EQ(vtn::load_or_create_signing_key(credentials, files, kDataDir), sign1);
  EXPECT_EQ(credentials.writes(), writes);
}

// Has no columns for the state afterwards, because the host must leave everything unchanged in
// every row.
struct ReadCase {
  Cred cred;
  File file;
  Got got;  // Error here: no key
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << name(c.cred) << " " << name(c.file); }

class HostKeyReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HostKeyReading, FindsTheStoredKeyAndNeverWrites) {
  const ReadCase& c = GetParam();
  // The vault is sealed in every row, which makes no difference: read_vault_key takes no probe and
  // makes no key.
  World w(vtn::kVaultKeySlot, c.cred, c.file, Vault::Sealed);
  const auto key = vtn::read_vault_key(w.credentials, w.files, kDataDir);
  switch (c.got) {
    case StoreKey: EXPECT_EQ(key, kStoreKey); break;
    case FileKey: EXPECT_EQ(key, kFileKey); break;
    default: EXPECT_EQ(key, std::nullopt); break;
  }
  // The count also catches a write of the same value, which the comparison of contents below would
  // miss.
  EXPECT_EQ(w.credentials.writes(), 0);
  EXPECT_EQ(w.credentials.secret(vtn::kCredentialService, "vault-key"), w.cred_before);
  const auto file_after = w.files.file(w.file);
  ASSERT_EQ(file_after.has_value(), w.file_before.has_value());
  if (file_after) {
    EXPECT_EQ(file_after->data, w.file_before->data);
  }
}

// An unreadable file gives plain nothing here, while load_or_create_key reports it as an error. In
// the row with ReadFails and B31 the store gives no value and 31 bytes are not a key, so the
// result is again nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, HostKeyReading,
    ::testing::Values(ReadCase{Lower, File::B32, StoreKey}, ReadCase{Upper, File::Absent, StoreKey},
                      ReadCase{Hex63, File::B32, FileKey}, ReadCase{Missing, File::B32, FileKey},
                      ReadCase{ReadFails, File::B32, FileKey}, ReadCase{HandleFails, File::B32, FileKey},
                      ReadCase{Missing, File::Absent, Error}, ReadCase{ReadFails, File::B31, Error},
                      ReadCase{Newline, File::B33, Error}, ReadCase{Missing, File::Unreadable, Error}),
    [](const ::testing::TestParamInfo<ReadCase>& p) {
      // The vault is left out of the name because it is the same in all rows.
      return std::string(name(p.param.cred)) + "_" + std::string(name(p.param.file));
    });

}  // namespace
