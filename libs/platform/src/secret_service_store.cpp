/*
 * Stores and reads credentials in the desktop's Secret Service through libsecret. Each read or
 * write starts one Deadline, connects with a proxy of its own, and searches for the items of the
 * entry; the blocking calls share that Deadline's cancellable, so the limit covers the operation
 * as a whole and not each call. A read takes the first unlocked item, while a write updates the
 * unlocked items or, when the search finds none at all, creates one in the default keyring. Locked
 * keyrings end in an error, and entry only checks names without contacting the service.
 */
#include <gio/gio.h>
#include <libsecret/secret.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/credential_store.h"

#include "core-result/pass_on.h"

namespace vtn::platform {
namespace {

// One schema for every entry; libsecret adds its name as the attribute "xdg:schema".
const SecretSchema* credential_schema() {
  // Built once and kept for the life of the program, so the pointer stays valid. The zeroed rest
  // of the attributes array marks its end. Stored items are matched by schema name and attributes,
  // so changing any of these strings would leave existing entries unfound.
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "com.orvanta.app.Credential";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// Needs no null check, since unique_ptr does not call its deleter for a null pointer.
struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct HashTableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
// Frees the list nodes and drops the reference held on each item. GLib's empty list is a null
// pointer, so a null ItemList means no items and not a failure.
struct ItemListFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};

// Cancels its GCancellable when `limit` passes before it is destroyed. The sync D-Bus calls
// underneath honour the cancellable, so no operation outlives the limit by much.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit)
      : cancellable_(g_cancellable_new()), timer_([this, limit] {
          // wait_for returns the value of done_: if a 200 ms limit is set and the object goes
          // after 50 ms, it returns true and nothing is cancelled; after 200 ms it returns false
          // and the cancellable fires. The predicate also covers an object destroyed before this
          // thread starts to wait.
          std::unique_lock lock(mutex_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_.get());
        }) {}
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  ~Deadline() {
    {
      // Set under the mutex so the change cannot fall between the timer's check of done_ and its
      // going to sleep, which would lose the wake-up and hold the destructor until the limit.
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    // The thread uses the other members, so it must end before they are destroyed; destroying a
    // joinable std::thread would also end the program.
    timer_.join();
  }

  GCancellable* cancellable() const { return cancellable_.get(); }

 private:
  GPtr<GCancellable> cancellable_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread timer_;  // last: it starts running once the members above exist
};

CredentialError failed(std::string message) { return {CredentialErrorKind::Failed, std::move(message)}; }

// Turns a GError into our failure text and frees it.
CredentialError failed(std::string_view what, GError* error, const Deadline& deadline,
                       std::chrono::milliseconds limit) {
  std::string message(what);
  // Asked first, because a cancelled call would otherwise report only GLib's cancellation text and
  // not that the time limit was the cause.
  if (g_cancellable_is_cancelled(deadline.cancellable())) {
    message += ": the credential store gave no answer within " + std::to_string(limit.count()) + " ms";
  } else {
    message += ": ";
    message += error != nullptr ? error->message : "unknown error";
  }
  // Clears this function's copy of the pointer only. The caller's copy then points at freed
  // memory, so callers return right after this.
  g_clear_error(&error);
  return failed(std::move(message));
}

// Names later go to libsecret through c_str(), where a NUL would cut them short: "a\0b" would be
// searched as "a". D-Bus strings must also be valid UTF-8.
bool valid_name(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos &&
         g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr);
}

using Service = GPtr<SecretService>;
using ItemList = std::unique_ptr<GList, ItemListFree>;

// A Secret Service proxy of our own, with a session for moving secrets. Not the shared one: its
// item and keyring states are updated by signals that only a running main loop would deliver, so
// after the first use it could report a keyring as unlocked long after it was locked.
// Nothing here unlocks or prompts.
std::expected<Service, CredentialError> connect(const Deadline& deadline, std::chrono::milliseconds limit) {
  GError* error = nullptr;
  SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                                    deadline.cancellable(), &error);
  if (service == nullptr) return std::unexpected(failed("cannot reach the Secret Service", error, deadline, limit));
  return Service(service);
}

// Every item of the entry, locked ones included (their secrets are not loaded).
std::expected<ItemList, CredentialError> find_items(SecretService* service, const CredentialEntry& entry,
                                                    bool load_secrets, const Deadline& deadline,
                                                    std::chrono::milliseconds limit) {
  // The name and value pairs must end with nullptr, as the function has no other way to see where
  // they stop.
  std::unique_ptr<GHashTable, HashTableUnref> attributes(secret_attributes_build(
      credential_schema(), "service", entry.service.c_str(), "user", entry.user.c_str(), nullptr));
  // Without SECRET_SEARCH_ALL libsecret returns at most one match, and write_secret would leave
  // other copies with their old secret.
  auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | (load_secrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
  GError* error = nullptr;
  GList* items =
      secret_service_search_sync(service, credential_schema(), attributes.get(), flags, deadline.cancellable(), &error);
  // A null list is also the normal answer when nothing matches, so only the error pointer tells a
  // failed search.
  if (error != nullptr) {
    g_list_free_full(items, g_object_unref);
    return std::unexpected(failed("cannot search the credential store", error, deadline, limit));
  }
  return ItemList(items);
}

}  // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

std::expected<CredentialEntry, CredentialError> SecretServiceStore::entry(std::string_view service,
                                                                          std::string_view user) {
  if (!valid_name(service) || !valid_name(user)) {
    return std::unexpected(failed("a credential entry needs a service and a user name in UTF-8"));
  }
  return CredentialEntry{std::string(service), std::string(user)};
}

std::expected<std::string, CredentialError> SecretServiceStore::read_secret(const CredentialEntry& entry) {
  // Declared first, so it is destroyed last, after the items and the proxy.
  const Deadline deadline(timeout_);
  auto service = connect(deadline, timeout_);
  if (!service) return pass_on(service);
  auto items = find_items(service->get(), entry, /*load_secrets=*/true, deadline, timeout_);
  if (!items) return pass_on(items);
  if (items->get() == nullptr) {
    return std::unexpected(
        CredentialError{CredentialErrorKind::Missing, "no credential entry " + entry.service + " / " + entry.user});
  }
  for (GList* l = items->get(); l != nullptr; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    if (secret_item_get_locked(item)) continue;
    std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(item));
    // An unlocked item without a secret ends the read; later items are not tried.
    if (!value) return std::unexpected(failed("the credential store did not hand over the secret"));
    gsize length = 0;
    const gchar* data = secret_value_get(value.get(), &length);
    // The length is passed along, so a secret with a NUL inside is refused as well.
    if (data == nullptr || !g_utf8_validate(data, static_cast<gssize>(length), nullptr)) {
      return std::unexpected(failed("the stored secret is not text"));
    }
    return std::string(data, length);
  }
  // Reached only when there are items and each of them is locked, which is kept apart from kind
  // Missing.
  return std::unexpected(failed("the keyring that holds the credential entry is locked"));
}

std::expected<void, CredentialError> SecretServiceStore::write_secret(const CredentialEntry& entry,
                                                                      std::string_view secret) {
  const Deadline deadline(timeout_);
  auto service = connect(deadline, timeout_);
  if (!service) return pass_on(service);
  // Only the items and their lock states matter here, so the old secrets are not fetched.
  auto items = find_items(service->get(), entry, /*load_secrets=*/false, deadline, timeout_);
  if (!items) return pass_on(items);

  // The explicit size is needed because a string_view need not end in a NUL.
  std::unique_ptr<SecretValue, ValueUnref> value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* error = nullptr;

  // Replace the secret of every unlocked copy, so that no read can find an older one.
  bool replaced = false;
  bool saw_locked = false;
  for (GList* l = items->get(); l != nullptr; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    if (secret_item_get_locked(item)) {
      saw_locked = true;
      continue;
    }
    // Stops at the first failure; items already updated keep the new secret.
    if (!secret_item_set_secret_sync(item, value.get(), deadline.cancellable(), &error)) {
      return std::unexpected(failed("cannot store the secret", error, deadline, timeout_));
    }
    replaced = true;
  }
  // One updated item makes the write a success, even if another was locked and skipped.
  if (replaced) return {};
  // Here every item found is locked. Going on would create another item for an entry that already
  // exists.
  if (saw_locked) return std::unexpected(failed("the keyring that holds the credential entry is locked"));

  // From here on the search found no item at all, so a new one goes into the keyring behind the
  // default alias.
  GPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      service->get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, deadline.cancellable(), &error));
  if (error != nullptr) return std::unexpected(failed("cannot find the default keyring", error, deadline, timeout_));
  // No error but a null collection means that the alias leads to no keyring.
  if (!collection) return std::unexpected(failed("the credential store has no default keyring"));
  // Creating an item in a locked keyring would ask the user to unlock it.
  if (secret_collection_get_locked(collection.get())) {
    return std::unexpected(failed("the default keyring is locked"));
  }

  std::unique_ptr<GHashTable, HashTableUnref> attributes(secret_attributes_build(
      credential_schema(), "service", entry.service.c_str(), "user", entry.user.c_str(), nullptr));
  // Only a text for people to read: lookups go by the attributes, so its wording can change
  // without losing entries.
  const std::string label = "Veltrane: " + entry.service + " / " + entry.user;
  // The replace flag matters if another program adds an item with the same attributes to this
  // keyring after the search: that item is then updated instead of gaining a twin.
  GPtr<SecretItem> item(secret_item_create_sync(collection.get(), credential_schema(), attributes.get(), label.c_str(),
                                                value.get(), SECRET_ITEM_CREATE_REPLACE, deadline.cancellable(),
                                                &error));
  if (!item) return std::unexpected(failed("cannot store the secret", error, deadline, timeout_));
  return {};
}

}  // namespace vtn::platform
