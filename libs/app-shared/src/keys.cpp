#include "app-shared/keys.h"

#include <cstring>

#include "core-crypto/hex.h"
#include "core-crypto/seal.h"
#include "core-crypto/signing.h"
#include "core-store/sealed_values.h"

namespace vtn {
namespace {

namespace fs = std::filesystem;
using platform::CredentialEntry;
using platform::CredentialErrorKind;

constexpr mode_t kKeyFileMode = 0600;

void wipe(std::string& s) { secure_wipe(s.data(), s.size()); }
void wipe(std::vector<std::uint8_t>& b) { secure_wipe(b.data(), b.size()); }

// What the credential store said about one slot.
struct StoreLook {
  std::optional<Key32> key;
  std::optional<CredentialEntry> entry;  // kept for writing when the entry is missing
  bool missing = false;                  // the store answered: no such entry
  std::string why;                       // why it gave no key; never the stored value

  static StoreLook found(const Key32& key) {
    StoreLook look;
    look.key = key;
    return look;
  }
  static StoreLook absent(CredentialEntry entry) {
    StoreLook look;
    look.entry = std::move(entry);
    look.missing = true;
    return look;
  }
  static StoreLook unusable(std::string why) {
    StoreLook look;
    look.why = std::move(why);
    return look;
  }
};

StoreLook look_in_store(const KeySlot& slot, platform::CredentialStore& credentials) {
  auto entry = credentials.entry(kCredentialService, slot.user);
  if (!entry) return StoreLook::unusable("credential store: " + entry.error().message);
  auto secret = credentials.read_secret(*entry);
  if (!secret) {
    if (secret.error().kind == CredentialErrorKind::Missing) return StoreLook::absent(*entry);
    return StoreLook::unusable("credential store: " + secret.error().message);
  }
  std::optional<Key32> key = hex_decode_32(*secret);
  wipe(*secret);
  if (key) return StoreLook::found(*key);
  return StoreLook::unusable("the credential store's entry is not 64 hex digits");
}

// True when the store took the key.
bool store_key(platform::CredentialStore& credentials, const CredentialEntry& entry, const Key32& key,
               std::string& why) {
  std::string hex = hex_encode_32(key);
  auto written = credentials.write_secret(entry, hex);
  wipe(hex);
  if (!written) why = "credential store: " + written.error().message;
  return written.has_value();
}

}  // namespace

std::expected<bool, std::string> vault_file_holds_sealed_values(const fs::path& vault_db) {
  auto holds = vault_holds_sealed_values(vault_db.native());
  if (!holds) return std::unexpected(holds.error().message());
  return *holds;
}

std::expected<Key32, std::string> load_or_create_key(const KeySlot& slot, platform::CredentialStore& credentials,
                                                     platform::Files& files, const fs::path& data_dir,
                                                     const std::function<Key32()>& make_key,
                                                     const SealedValueProbe& holds_sealed_values) {
  StoreLook store = look_in_store(slot, credentials);
  if (store.key) return *store.key;

  const fs::path file = data_dir / slot.file_name;
  auto bytes = files.read_file(file);
  if (bytes && bytes->size() == Key32{}.size()) {
    Key32 key{};
    std::memcpy(key.data(), bytes->data(), key.size());
    wipe(*bytes);
    // Adopt the file's key, so a later run finds it in the store; the file stays as it is.
    std::string ignored;
    if (store.missing) store_key(credentials, *store.entry, key, ignored);
    return key;
  }
  if (bytes) wipe(*bytes);
  if (!bytes && bytes.error().kind != platform::FileErrorKind::NotFound) {
    return std::unexpected(std::string(slot.what) + ": " + bytes.error().message +
                           "; it may hold the key, so no new one is made");
  }

  // No key anywhere we can see. Values already sealed in the vault stay sealed under their own key
  // (out of reach for now, or lost with its file); a new key would never open them, and what this run
  // sealed under it would not open in a run that finds the old key again.
  if (slot.guard_existing_vault) {
    const fs::path vault_db = data_dir / kVaultDbFile;
    const std::string none_found = std::string(slot.what) + ": none found (" +
                                   (store.missing ? std::string("the credential store has no entry") : store.why) +
                                   "; " + file.string() + " holds no 32-byte key)";
    auto sealed = holds_sealed_values(vault_db);
    if (!sealed) {
      return std::unexpected(none_found + " and what " + vault_db.string() + " holds cannot be read (" +
                             sealed.error() + "), so no new key is made");
    }
    if (*sealed) {
      return std::unexpected(none_found + " while " + vault_db.string() +
                             " holds sealed values, so a new key would not open them");
    }
  }

  Key32 key = make_key();
  std::string store_why = store.why;
  if (store.missing && store_key(credentials, *store.entry, key, store_why)) return key;
  auto written = files.write_file_atomic(file, key, kKeyFileMode);
  if (written) return key;
  secure_wipe(key.data(), key.size());
  return std::unexpected("a new " + std::string(slot.what) + " could be stored nowhere (" + store_why + "; " +
                         written.error().message + ")");
}

std::expected<Key32, std::string> load_or_create_vault_key(platform::CredentialStore& credentials,
                                                           platform::Files& files, const fs::path& data_dir) {
  return load_or_create_key(kVaultKeySlot, credentials, files, data_dir, [] { return random_key(); },
                            vault_file_holds_sealed_values);
}

std::expected<Key32, std::string> load_or_create_signing_key(platform::CredentialStore& credentials,
                                                             platform::Files& files, const fs::path& data_dir) {
  // The temporary key object wipes its copy of the seed when it goes.
  return load_or_create_key(kSigningKeySlot, credentials, files, data_dir,
                            [] { return signing_key_seed(generate_signing_key()); }, vault_file_holds_sealed_values);
}

std::optional<Key32> read_vault_key(platform::CredentialStore& credentials, platform::Files& files,
                                    const fs::path& data_dir) {
  if (auto entry = credentials.entry(kCredentialService, kVaultKeySlot.user)) {
    if (auto secret = credentials.read_secret(*entry)) {
      std::optional<Key32> key = hex_decode_32(*secret);
      wipe(*secret);
      if (key) return key;
    }
  }
  auto bytes = files.read_file(data_dir / kVaultKeySlot.file_name);
  if (!bytes) return std::nullopt;
  std::optional<Key32> key;
  if (bytes->size() == Key32{}.size()) {
    key.emplace();
    std::memcpy(key->data(), bytes->data(), key->size());
  }
  wipe(*bytes);
  return key;
}

}  // namespace vtn
