#include <gtest/gtest.h>

#include "platform/credential_store.h"

namespace {

using vtn::platform::CredentialErrorKind;
using vtn::platform::SecretServiceStore;

// Making a handle needs no bus: it only checks that the names can become Secret Service attributes.
TEST(SecretServiceEntry, NeedsTwoNonEmptyUtf8Names) {
  SecretServiceStore store;
  const auto good = store.entry("com.orvanta.app", "vault-key");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->service, "com.orvanta.app");
  EXPECT_EQ(good->user, "vault-key");

  const std::pair<std::string, std::string> bad[] = {
      {"", "vault-key"}, {"com.orvanta.app", ""}, {"com.orvanta.app", std::string("a\0b", 3)}, {"\xff", "u"}};
  for (const auto& [service, user] : bad) {
    const auto entry = store.entry(service, user);
    ASSERT_FALSE(entry) << service << "/" << user;
    EXPECT_EQ(entry.error().kind, CredentialErrorKind::Failed);
  }
}

}  // namespace
