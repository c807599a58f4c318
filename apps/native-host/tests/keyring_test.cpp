// The host reads the vault key from a real credential store (a private session bus with a fresh keyring,
// set up by the platform's keyring wrapper); it never writes one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core-crypto/hex.h"
#include "core-crypto/seal.h"
#include "platform/credential_store.h"
#include "support/host_sandbox.h"

namespace vtn::host::testing {
namespace {

// The fixture writes no vault.key, so unless a test adds one the credential store is the host's
// sole source for the key.
class KeyringHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("VTN_TEST_KEYRING")) GTEST_SKIP() << "runs only inside the test keyring (ctest -L keyring)";
    bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    box.mark_unlocked();
    Store s = box.open_store();
    ASSERT_TRUE(s.upsert_profile({"p1", "Zoe"}));
    ASSERT_TRUE(s.upsert_data_point("p1", {"city", "Bern"}));
  }

  // The service and account names must be the ones the host looks up, or it would find no entry.
  void store_secret(const std::string& secret) {
    platform::SecretServiceStore credentials;
    auto entry = credentials.entry("com.orvanta.app", "vault-key");
    ASSERT_TRUE(entry) << entry.error().message;
    ASSERT_TRUE(credentials.write_secret(*entry, secret));
  }

  std::vector<std::string> ask(const std::vector<std::string>& requests) {
    HostProcess host(box.env(bus));
    std::string all;
    for (const auto& r : requests) all += frame(r);
    EXPECT_TRUE(host.send(all));
    std::vector<std::string> replies;
    for (std::size_t i = 0; i < requests.size(); ++i) replies.push_back(host.read_frame().value_or("<none>"));
    return replies;
  }

  HostSandbox box;
  std::string bus;
};

TEST_F(KeyringHost, KeyFromTheCredentialStoreOpensAndWritesTheVault) {
  // The key is stored as 64 hex digits. The upsert succeeding shows that the host treats it as a
  // stored key.
  store_secret(hex_encode_32(box.key()));
  const auto replies = ask({R"j({"type":"getVault","profileId":"p1"})j",
                            R"j({"type":"upsertData","profileId":"p1","key":"zip","value":"3000"})j"});
  EXPECT_EQ(replies, (std::vector<std::string>{R"j({"ok":true,"vault":{"city":"Bern"}})j", R"j({"ok":true})j"}));
  EXPECT_FALSE(std::filesystem::exists(box.data_dir() + "/vault.key"));
}

TEST_F(KeyringHost, EntryThatDoesNotDecodeFallsBackToTheKeyFileAndStaysUnchanged) {
  // 63 digits are one short of the 64 that make 32 bytes, so decoding fails.
  const std::string short_secret = hex_encode_32(random_key()).substr(0, 63);
  store_secret(short_secret);
  box.write_vault_key();
  EXPECT_EQ(ask({R"j({"type":"getField","profileId":"p1","key":"city"})j"}),
            (std::vector<std::string>{R"j({"ok":true,"value":"Bern"})j"}));
  platform::SecretServiceStore credentials;
  // Reading the entry back shows that the host neither repaired nor replaced it.
  EXPECT_EQ(credentials.read_secret(credentials.entry("com.orvanta.app", "vault-key").value()), short_secret);
}

}  // namespace
}  // namespace vtn::host::testing
