// Start-up over the real credential store: CTest runs each group in its own setting
// (vtn_keyring_test in libs/platform/CMakeLists.txt): a private bus with an unlocked throw-away
// keyring, or a bus address that leads nowhere.
#include <gtest/gtest.h>

#include "platform/keyring_test_setting.h"
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "core-crypto/hex.h"
#include "platform/credential_store.h"
#include "platform/files.h"
#include "platform/memory_folders.h"
#include "platform/scoped_temp_dir.h"
#include "startup.h"

namespace {

namespace fs = std::filesystem;
using vtn::DataPoint;
using vtn::Profile;
using vtn::platform::LinuxFiles;
using vtn::platform::MemoryFolders;
using vtn::platform::ScopedTempDir;
using vtn::platform::SecretServiceStore;


// Two starts of the program over one data directory, each with its own credential-store client as a
// new process would have. The first seals a value; the second must open it and sign with the same seed.
struct TwoStarts {
  vtn::Key32 first_seed{};
  vtn::Key32 second_seed{};
};

TwoStarts start_twice(const fs::path& dir) {
  MemoryFolders folders;
  LinuxFiles files;
  TwoStarts out;
  {
    SecretServiceStore credentials;
    auto first = vtn::open_app_state(dir.string(), folders, files, credentials);
    EXPECT_TRUE(first) << first.error().text();
    if (!first) return out;
    out.first_seed = (*first)->sign_key;
    EXPECT_TRUE((*first)->store.upsert_profile(Profile{"p1", "Ada"}));
    EXPECT_TRUE((*first)->store.upsert_data_point("p1", DataPoint{"full_name", "Ada Lovelace"}));
  }
  SecretServiceStore credentials;
  auto second = vtn::open_app_state(dir.string(), folders, files, credentials);
  EXPECT_TRUE(second) << second.error().text();
  if (!second) return out;
  out.second_seed = (*second)->sign_key;
  const auto points = (*second)->store.list_data_points("p1");
  EXPECT_TRUE(points) << points.error().message();
  if (points) {
    EXPECT_EQ(*points, (std::vector<DataPoint>{{"full_name", "Ada Lovelace"}}));
  }
  return out;
}

TEST(KeyringStartup, TwoStartsShareTheKeysFromTheKeyringAndWriteNoKeyFile) {
  REQUIRE_SETTING("VTN_TEST_KEYRING");
  ScopedTempDir tmp;
  const fs::path dir = tmp / "data";

  const TwoStarts starts = start_twice(dir);
  EXPECT_EQ(starts.second_seed, starts.first_seed);

  SecretServiceStore credentials;
  const auto sign = credentials.read_secret(*credentials.entry("com.orvanta.app", "sign-key"));
  ASSERT_TRUE(sign) << sign.error().message;
  EXPECT_EQ(*sign, vtn::hex_encode_32(starts.first_seed));
  const auto vault = credentials.read_secret(*credentials.entry("com.orvanta.app", "vault-key"));
  ASSERT_TRUE(vault) << vault.error().message;
  EXPECT_TRUE(vtn::hex_decode_32(*vault));
  EXPECT_FALSE(fs::exists(dir / "vault.key"));
  EXPECT_FALSE(fs::exists(dir / "sign.key"));
}

TEST(NoBusStartup, TwoStartsShareTheKeysThroughPrivateFiles) {
  REQUIRE_SETTING("VTN_TEST_NO_BUS");
  ScopedTempDir tmp;
  const fs::path dir = tmp / "data";

  const TwoStarts starts = start_twice(dir);
  EXPECT_EQ(starts.second_seed, starts.first_seed);
  for (const char* name : {"vault.key", "sign.key"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    EXPECT_EQ(st.st_size, 32) << name;
  }
}

}  // namespace
