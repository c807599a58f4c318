// The key loaders over the real Secret Service and real files; CTest starts each group in its own
// setting (vtn_keyring_test in libs/platform/CMakeLists.txt).
#include <gtest/gtest.h>

#include "platform/keyring_test_setting.h"
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app-shared/data_dir.h"
#include "app-shared/keys.h"
#include "core-crypto/seal.h"
#include "core-store/store.h"
#include "core-crypto/hex.h"
#include "platform/credential_store.h"
#include "platform/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vtn::Key32;
using vtn::platform::LinuxFiles;
using vtn::platform::ScopedTempDir;
using vtn::platform::SecretServiceStore;


// Binary mode keeps key bytes unchanged; a file that cannot be opened gives an empty string.
std::string content_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Asks the store directly, without the loaders; a missing entry and a failed read both give
// nothing.
std::optional<std::string> stored(SecretServiceStore& store, std::string_view user) {
  auto secret = store.read_secret(*store.entry(vtn::kCredentialService, user));
  if (!secret) return std::nullopt;
  return *secret;
}

TEST(KeyringKeys, TwoStartsGiveTheSameKeysAndWriteNoFile) {
  REQUIRE_SETTING("VTN_TEST_KEYRING");
  ScopedTempDir data;
  SecretServiceStore store;
  LinuxFiles files;

  const auto vault = vtn::load_or_create_vault_key(store, files, data.path());
  const auto sign = vtn::load_or_create_signing_key(store, files, data.path());
  ASSERT_TRUE(vault) << vault.error();
  ASSERT_TRUE(sign) << sign.error();
  // The store must hold the hex text of the returned key, not its 32 raw bytes.
  EXPECT_EQ(stored(store, "vault-key"), vtn::hex_encode_32(*vault));
  EXPECT_EQ(stored(store, "sign-key"), vtn::hex_encode_32(*sign));

  // A fresh store object stands for a later start, so equal keys must come from what the first
  // start left behind.
  SecretServiceStore second_run;
  EXPECT_EQ(vtn::load_or_create_vault_key(second_run, files, data.path()), vault);
  EXPECT_EQ(vtn::load_or_create_signing_key(second_run, files, data.path()), sign);
  EXPECT_EQ(vtn::read_vault_key(second_run, files, data.path()), vault);
  // Checked after all the loads, so it covers the first start, the repeat and the host's read.
  EXPECT_TRUE(fs::is_empty(data.path()));
}

TEST(KeyringKeys, AnEarlierRunsFileKeyIsAdoptedIntoTheKeyring) {
  REQUIRE_SETTING("VTN_TEST_KEYRING");
  // A user name of its own keeps this entry apart from the vault-key entry that the test above
  // writes. The vault guard is on but is not reached, since the file's key is returned before it.
  const vtn::KeySlot slot{"test key", "adopt-key", "adopt.key", true};
  ScopedTempDir data;
  const std::string file_key(32, '\x5A');
  std::ofstream(data / "adopt.key", std::ios::binary) << file_key;
  SecretServiceStore store;
  LinuxFiles files;

  const auto key = vtn::load_or_create_key(slot, store, files, data.path(), [] { return Key32{}; },
                                           vtn::vault_file_holds_sealed_values);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(std::string(key->begin(), key->end()), file_key);
  // The 32 bytes of 0x5A reach the store as 64 digits: 5a repeated 32 times.
  EXPECT_EQ(stored(store, "adopt-key"), vtn::hex_encode_32(*key));
  EXPECT_EQ(content_of(data / "adopt.key"), file_key);
}

TEST(NoBusKeys, KeysFallBackToPrivateFilesThatTheNextStartReads) {
  REQUIRE_SETTING("VTN_TEST_NO_BUS");
  ScopedTempDir tmp;
  const fs::path data = tmp / "nested" / "data";
  LinuxFiles files;
  SecretServiceStore store;
  // The folder is made first because the key loaders only write into the data directory and do not
  // ask for its creation.
  ASSERT_TRUE(vtn::create_data_dir(files, data));

  const auto vault = vtn::load_or_create_vault_key(store, files, data);
  const auto sign = vtn::load_or_create_signing_key(store, files, data);
  ASSERT_TRUE(vault) << vault.error();
  ASSERT_TRUE(sign) << sign.error();
  // The files hold the raw 32 bytes rather than 64 hex digits, and only the owner may read or
  // write them.
  for (const char* name : {"vault.key", "sign.key"}) {
    struct stat st {};
    ASSERT_EQ(::stat((data / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    EXPECT_EQ(st.st_size, 32) << name;
  }
  // The store is still out of reach, so equal keys show that the files were read back.
  EXPECT_EQ(vtn::load_or_create_vault_key(store, files, data), vault);
  EXPECT_EQ(vtn::load_or_create_signing_key(store, files, data), sign);
  EXPECT_EQ(vtn::read_vault_key(store, files, data), vault);
}

// The vault was made while the keyring worked; now the keyring is out of reach and no file holds
// the key. A new key would seal values that no later run could open, so start-up must stop.
TEST(NoBusKeys, AnExistingVaultWithItsKeyOutOfReachStopsStartUp) {
  REQUIRE_SETTING("VTN_TEST_NO_BUS");
  ScopedTempDir data;
  {
    // The key is a temporary that is kept nowhere, and the block closes the vault before the
    // loader probes it. The data point matters: a profile alone would leave the vault without a
    // sealed value, and a new key would then be made.
    auto sealed = vtn::Store::open_store((data / "vault.db").native(), vtn::random_key());
    ASSERT_TRUE(sealed);
    ASSERT_TRUE(sealed->upsert_profile({"p", "Ann"}));
    ASSERT_TRUE(sealed->upsert_data_point("p", {"city", "Bern"}));
  }
  LinuxFiles files;
  SecretServiceStore store;

  const auto vault = vtn::load_or_create_vault_key(store, files, data.path());
  ASSERT_FALSE(vault);
  EXPECT_NE(vault.error().find("vault.db"), std::string::npos) << vault.error();
  // The refusal must leave no file behind, or the next start would take its 32 bytes for the
  // vault's key.
  EXPECT_FALSE(fs::exists(data / "vault.key"));
  EXPECT_EQ(vtn::read_vault_key(store, files, data.path()), std::nullopt);
}

}  // namespace
