// The Secret Service store against real D-Bus settings; CTest starts each group in its own setting
// (see vtn_keyring_test in this folder's CMakeLists.txt).
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "platform/keyring_test_setting.h"
#include <libsecret/secret.h>

#include <cstdlib>
#include <string_view>

#include "platform/credential_store.h"

namespace {

using namespace std::chrono_literals;
using vtn::platform::CredentialErrorKind;
using vtn::platform::SecretServiceStore;


constexpr std::string_view kService = "com.orvanta.test";

TEST(KeyringSecretService, StoresReadsReplacesAndTellsMissingApart) {
  REQUIRE_SETTING("VTN_TEST_KEYRING");
  SecretServiceStore store;
  const auto entry = store.entry(kService, "round-trip");
  ASSERT_TRUE(entry);

  const auto before = store.read_secret(*entry);
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error().kind, CredentialErrorKind::Missing) << before.error().message;

  ASSERT_TRUE(store.write_secret(*entry, "first secret"));
  EXPECT_EQ(store.read_secret(*entry), "first secret");
  ASSERT_TRUE(store.write_secret(*entry, "second secret \xC3\xA9"));
  EXPECT_EQ(store.read_secret(*entry), "second secret \xC3\xA9");

  // The user name is part of the address: a neighbour stays missing.
  const auto other = store.read_secret(*store.entry(kService, "round-trip-2"));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().kind, CredentialErrorKind::Missing);
}

TEST(KeyringSecretService, AnotherStoreObjectSeesTheSameEntry) {
  REQUIRE_SETTING("VTN_TEST_KEYRING");
  ASSERT_TRUE(SecretServiceStore().write_secret(*SecretServiceStore().entry(kService, "shared"), "seen by all"));
  SecretServiceStore reader;
  EXPECT_EQ(reader.read_secret(*reader.entry(kService, "shared")), "seen by all");
}

// Locks every keyring of the test session, as a screen lock would.
void lock_all_keyrings() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  GList* collections = secret_service_get_collections(service);
  ASSERT_NE(collections, nullptr);
  const gint locked = secret_service_lock_sync(service, collections, nullptr, nullptr, &error);
  g_list_free_full(collections, g_object_unref);
  g_object_unref(service);
  ASSERT_GT(locked, 0) << (error ? error->message : "nothing locked");
}

TEST(LockedKeyringSecretService, ALockedKeyringIsAFailureAndNeverPrompts) {
  REQUIRE_SETTING("VTN_TEST_KEYRING");
  SecretServiceStore store;
  const auto entry = store.entry(kService, "locked-away");
  ASSERT_TRUE(store.write_secret(*entry, "before the lock"));
  lock_all_keyrings();

  // Unlocking would need a prompt, and there is no display to show one: an attempt would hang
  // until the time limit and report that instead.
  const auto read = store.read_secret(*entry);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, CredentialErrorKind::Failed);
  EXPECT_NE(read.error().message.find("locked"), std::string::npos) << read.error().message;

  for (const char* user : {"locked-away", "new-entry"}) {
    const auto written = store.write_secret(*store.entry(kService, user), "after the lock");
    ASSERT_FALSE(written) << user;
    EXPECT_NE(written.error().message.find("locked"), std::string::npos) << written.error().message;
  }
}

// Drops every method call that reaches this connection, so callers wait for an answer that never comes.
GDBusMessage* drop_method_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
  if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    g_object_unref(message);
    return nullptr;
  }
  return message;
}

TEST(SilentServiceSecretService, GivesUpAtItsTimeLimit) {
  REQUIRE_SETTING("VTN_TEST_SILENT_SERVICE");
  GError* error = nullptr;
  GDBusConnection* squatter = g_dbus_connection_new_for_address_sync(
      std::getenv("DBUS_SESSION_BUS_ADDRESS"),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_NE(squatter, nullptr) << error->message;
  g_dbus_connection_add_filter(squatter, drop_method_calls, nullptr, nullptr);
  GVariant* owned = g_dbus_connection_call_sync(squatter, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", "org.freedesktop.secrets", 4u /* DO_NOT_QUEUE */),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  ASSERT_NE(owned, nullptr) << error->message;
  guint32 reply = 0;
  g_variant_get(owned, "(u)", &reply);
  g_variant_unref(owned);
  ASSERT_EQ(reply, 1u) << "the test must own the Secret Service name";

  SecretServiceStore store(300ms);
  const auto entry = store.entry(kService, "silent");
  const auto read = store.read_secret(*entry);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, CredentialErrorKind::Failed);
  EXPECT_NE(read.error().message.find("no answer within 300 ms"), std::string::npos) << read.error().message;
  const auto written = store.write_secret(*entry, "x");
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message.find("no answer within 300 ms"), std::string::npos) << written.error().message;

  g_object_unref(squatter);
}

// A time limit far beyond CTest's own limit for this run: passing shows the failure comes at once.
TEST(NoBusSecretService, FailsAtOnceWithoutClaimingMissing) {
  REQUIRE_SETTING("VTN_TEST_NO_BUS");
  SecretServiceStore store(10min);
  const auto entry = store.entry(kService, "no-bus");
  ASSERT_TRUE(entry);
  const auto read = store.read_secret(*entry);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, CredentialErrorKind::Failed) << read.error().message;
  const auto written = store.write_secret(*entry, "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, CredentialErrorKind::Failed);
}

}  // namespace
