// open_app_state over real temporary folders, with the credential store and the folder lookup held in
// memory: where the data goes, what every start leaves behind, and the step each failure names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <optional>
#include <string>

#include "core-crypto/hex.h"
#include "core-crypto/seal.h"
#include "platform/memory_credential_store.h"
#include "platform/memory_folders.h"
#include "platform/scoped_temp_dir.h"
#include "startup.h"

namespace {

namespace fs = std::filesystem;
using vtn::AppState;
using vtn::DataPoint;
using vtn::open_app_state;
using vtn::Profile;
using vtn::platform::LinuxFiles;
using vtn::platform::MemoryCredentialStore;
using vtn::platform::MemoryFolders;
using vtn::platform::ScopedTempDir;

// The mask drops the file type but keeps the set-id and sticky bits, so a comparison with 0700
// fails if one of those is set too. A path that cannot be read gives 0, which matches none of the
// expected modes.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// An unreadable file gives nullopt, which keeps it apart from an empty one.
std::optional<std::string> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The unnamed stream closes at the end of the statement, so the file
// is complete before the next start reads it.
void write(const fs::path& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }

class StartupTest : public ::testing::Test {
 protected:
  // A failed start is recorded and gives null, so callers assert on the pointer before using it.
  // Calling it twice in a test acts as a restart, because the folders and the credential store
  // belong to the fixture and keep their content.
  std::unique_ptr<AppState> start(const std::optional<std::string>& vtn_data_dir) {
    auto state = open_app_state(vtn_data_dir, folders, files, credentials);
    if (!state) {
      ADD_FAILURE() << "start-up failed: " << state.error().text();
      return nullptr;
    }
    return std::move(*state);
  }

  ScopedTempDir tmp;
  MemoryFolders folders;
  LinuxFiles files;
  MemoryCredentialStore credentials;
};

TEST_F(StartupTest, VtnDataDirIsCreatedWithItsParentsPrivateAndHoldsTheVault) {
  // Set although it should not be used: a start that wrongly chose it would create the folder, and
  // the check below would find it.
  folders.app_data = tmp / "appdata" / "com.orvanta.app";
  const fs::path dir = tmp / "a" / "b" / "data";

  auto state = start(dir.string());
  ASSERT_TRUE(state);
  EXPECT_EQ(state->data_dir, dir);
  // The parents did not exist before, so each folder made on the way must be closed to other
  // users, not just the last one.
  for (const fs::path& p : {tmp / "a", tmp / "a" / "b", dir}) EXPECT_EQ(mode_of(p), 0700u) << p;
  EXPECT_TRUE(fs::is_regular_file(dir / "vault.db"));
  EXPECT_FALSE(fs::exists(tmp / "appdata")) << "the application-data folder is left alone";
  EXPECT_FALSE(state->unlocked->value);
}

TEST_F(StartupTest, WithoutVtnDataDirTheApplicationDataFolderIsUsed) {
  // The folder is only named here, not made, so the start has to create it before it can open the
  // vault.
  folders.app_data = tmp / "appdata" / "com.orvanta.app";

  auto state = start(std::nullopt);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->data_dir, tmp / "appdata" / "com.orvanta.app");
  EXPECT_TRUE(fs::is_regular_file(state->data_dir / "vault.db"));
}

TEST_F(StartupTest, ASessionFlagFromAnEarlierRunIsRemovedAndTheAppStartsLocked) {
  const fs::path dir = tmp / "data";
  fs::create_directory(dir);
  write(dir / "app-session.flag", "1700000000");
  write(dir / "app-lock.json", "{}");

  auto state = start(dir.string());
  ASSERT_TRUE(state);
  EXPECT_FALSE(fs::exists(dir / "app-session.flag"));
  EXPECT_FALSE(state->unlocked->value);
  EXPECT_TRUE(fs::exists(dir / "app-lock.json")) << "the passphrase record is not start-up's business";
}

// What one start sealed, the next opens: the same vault key, the same signing seed, kept in the
// credential store when it works and in private files when it does not.
TEST_F(StartupTest, ASecondStartGetsTheSameKeys) {
  struct Case {
    const char* what;
    bool store_works;
  };
  // The same sequence runs with and without a working store. Each case has its own folder and
  // store, so no key from the first can help the second.
  for (const Case c : {Case{"credential store", true}, Case{"files", false}}) {
    SCOPED_TRACE(c.what);
    MemoryCredentialStore store;
    store.fail_entry = !c.store_works;
    const fs::path dir = tmp / c.what;

    vtn::Key32 first_seed{};
    {
      // The inner scope destroys the first state before the second start opens the same vault. The
      // seed is copied out beforehand for the comparison.
      auto first = open_app_state(dir.string(), folders, files, store);
      ASSERT_TRUE(first) << first.error().text();
      first_seed = (*first)->sign_key;
      ASSERT_TRUE((*first)->store.upsert_profile(Profile{"p1", "Ada"}));
      ASSERT_TRUE((*first)->store.upsert_data_point("p1", DataPoint{"full_name", "Ada Lovelace"}));
    }
    // The count is taken after the first start, so the check below shows that a restart reads the
    // keys without writing them again.
    const int writes_after_first = store.writes();

    auto second = open_app_state(dir.string(), folders, files, store);
    ASSERT_TRUE(second) << second.error().text();
    EXPECT_EQ((*second)->sign_key, first_seed);
    const auto points = (*second)->store.list_data_points("p1");
    ASSERT_TRUE(points) << points.error().message();
    EXPECT_EQ(*points, (std::vector<DataPoint>{{"full_name", "Ada Lovelace"}}));
    EXPECT_EQ(store.writes(), writes_after_first) << "nothing is stored again";

    if (c.store_works) {
      // One write for the vault key and one for the signing seed. The seed is kept as hex text,
      // and no key files appear beside the vault.
      EXPECT_EQ(store.writes(), 2);
      EXPECT_EQ(store.secret("com.orvanta.app", "sign-key"), vtn::hex_encode_32(first_seed));
      EXPECT_TRUE(store.secret("com.orvanta.app", "vault-key"));
      EXPECT_FALSE(fs::exists(dir / "vault.key"));
      EXPECT_FALSE(fs::exists(dir / "sign.key"));
    } else {
      for (const char* name : {"vault.key", "sign.key"}) {
        EXPECT_EQ(mode_of(dir / name), 0600u) << name;
        // The files hold the raw 32 bytes; hex text would take 64.
        EXPECT_EQ(fs::file_size(dir / name), 32u) << name;
      }
    }
  }
}

TEST_F(StartupTest, EachFailureNamesItsStep) {
  struct Case {
    const char* what;
    // Runs in the loop just before the start, so each row builds its own folder under the shared
    // temporary one. A nullopt stands for the variable being unset.
    std::function<std::optional<std::string>()> arrange;  // gives VTN_DATA_DIR
    bool store_fails = false;
    std::string step;
  };
  const Case cases[] = {
      {"no VTN_DATA_DIR and no application-data folder", [] { return std::nullopt; }, false, "app data dir"},
      {"a file at the data directory",
       [&] {
         write(tmp / "file", "x");
         return (tmp / "file").string();
       },
       false, "create data dir"},
      {"a file where a parent folder belongs",
       [&] {
         write(tmp / "parent", "x");
         return (tmp / "parent" / "data").string();
       },
       false, "create data dir"},
      {"an existing vault whose key is out of reach",
       [&] {
         fs::create_directory(tmp / "orphan");
         // The random key is a temporary that is kept nowhere, so once this store closes nothing
         // can supply it again.
         auto sealed = vtn::Store::open_store((tmp / "orphan" / "vault.db").native(), vtn::random_key());
         // The blob makes the vault hold sealed content. With none, the start would make a new key
         // and succeed, as the test of an empty vault shows.
         if (!sealed || !sealed->save_blob("i", 1, vtn::as_bytes("%PDF"))) ADD_FAILURE() << "no vault to start on";
         return (tmp / "orphan").string();
       },
       true, "vault key"},
      {"a sign.key that cannot be read",
       [&] {
         // A folder in place of the key file exists but cannot be read as one, and must not be
         // taken for a missing seed. There is no vault.db here, so getting a vault key does not
         // fail first.
         fs::create_directories(tmp / "unreadable-seed" / "sign.key");
         return (tmp / "unreadable-seed").string();
       },
       true, "signing key"},
      {"vault.db that is a folder",
       [&] {
         fs::create_directories(tmp / "db-folder" / "vault.db");
         return (tmp / "db-folder").string();
       },
       false, "open vault store"},
      {"vault.db that is not a database",
       [&] {
         fs::create_directory(tmp / "not-sqlite");
         // The content must not be empty, since SQLite accepts an empty file as a new database.
         write(tmp / "not-sqlite" / "vault.db", std::string(4096, 'z'));
         return (tmp / "not-sqlite").string();
       },
       false, "open vault store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryCredentialStore store;
    // Set separately for each row, as only the two key cases need the store to fail.
    store.fail_read = c.store_fails;
    const auto vtn_data_dir = c.arrange();

    const auto state = open_app_state(vtn_data_dir, folders, files, store);
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error().step, c.step);
    EXPECT_FALSE(state.error().detail.empty());
    // The printed line names the step once.
    const std::string text = state.error().text();
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(text.rfind(c.step + ": ", 0), 0u) << text;
    EXPECT_EQ(text.find(c.step + ": " + c.step), std::string::npos) << text;
  }
}

// Whatever the credential store answers, no start makes a new vault key while the vault holds values
// sealed under another: here the store is reachable but has no entry, and vault.key is gone.
TEST_F(StartupTest, NoStartReplacesTheKeyOfSealedValues) {
  const fs::path dir = tmp / "data";
  {
    MemoryCredentialStore unreachable;
    // With the store failing, the first start keeps its key in vault.key, which is the file
    // removed below.
    unreachable.fail_entry = true;
    auto first = open_app_state(dir.string(), folders, files, unreachable);
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_TRUE((*first)->store.upsert_profile(Profile{"p1", "Ada"}));
    // The saved version is what puts sealed values into the vault; a profile row alone does not
    // count as one.
    ASSERT_TRUE((*first)->store.save_version("p1:w9", {{"name", "W-9"}}, 1));
  }
  ASSERT_TRUE(fs::remove(dir / "vault.key"));
  // Read after the first state is gone, so the later comparison shows that the refused start
  // changed no byte of the vault.
  const std::string db_before = *read_all(dir / "vault.db");

  // The fixture's store works but has never held a key, so the start sees a missing entry and not
  // a failure. That must not be taken as leave to make a new key.
  const auto state = open_app_state(dir.string(), folders, files, credentials);
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error().step, "vault key");
  EXPECT_NE(state.error().text().find("holds sealed values"), std::string::npos) << state.error().text();
  EXPECT_FALSE(credentials.secret("com.orvanta.app", "vault-key")) << "no key was stored";
  EXPECT_FALSE(fs::exists(dir / "vault.key"));
  EXPECT_EQ(*read_all(dir / "vault.db"), db_before);
}

// A vault without sealed values (the companion host creates an empty one) never keeps the app from
// starting, even with no credential store at all.
TEST_F(StartupTest, AVaultWithNothingSealedGetsANewKey) {
  const fs::path dir = tmp / "data";
  fs::create_directory(dir);
  {
    // This key is not kept either, but the vault gets only a profile row, so there is nothing
    // sealed that a new key would make unreadable.
    auto host_made = vtn::Store::open_store((dir / "vault.db").native(), vtn::random_key());
    ASSERT_TRUE(host_made);
    ASSERT_TRUE(host_made->upsert_profile(Profile{"p1", "Ada"}));
  }
  MemoryCredentialStore unreachable;
  unreachable.fail_entry = true;
  auto state = open_app_state(dir.string(), folders, files, unreachable);
  ASSERT_TRUE(state) << state.error().text();
  EXPECT_EQ(fs::file_size(dir / "vault.key"), 32u);
  // Writing a value and reading it back shows that the new key works with the vault made under the
  // other one.
  ASSERT_TRUE((*state)->store.upsert_data_point("p1", DataPoint{"city", "Bern"}));
  EXPECT_EQ((*state)->store.list_data_points("p1").value(), (std::vector<DataPoint>{{"city", "Bern"}}));
}

// The key is not checked against the vault at start: the commands report values that do not open.
TEST_F(StartupTest, AnotherVaultKeyStillStartsAndTheValuesDoNotOpen) {
  const fs::path dir = tmp / "data";
  {
    auto state = start(dir.string());
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->store.upsert_profile(Profile{"p1", "Ada"}));
    ASSERT_TRUE(state->store.upsert_data_point("p1", DataPoint{"full_name", "Ada Lovelace"}));
  }
  // Sixty-four hex digits decode to 32 bytes, so the entry is well formed and merely the wrong
  // key. A malformed entry would test something else.
  credentials.put("com.orvanta.app", "vault-key", std::string(64, 'e'));

  auto state = start(dir.string());
  ASSERT_TRUE(state);
  const auto points = state->store.list_data_points("p1");
  // The start above succeeds; the wrong key shows only when a value is read, and then as an error,
  // not as an empty list.
  ASSERT_FALSE(points);
  EXPECT_EQ(points.error().message(), "crypto: decryption failed (wrong key or tampered data)");
}

}  // namespace
