#include "app-shared/keys.h"

#include <cstring>

#include "core-crypto/hex.h"
#include "core-crypto/seal.h"
#include "core-crypto/signing.h"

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

std::expected<Key32, std::string> load_or_create_key(const KeySlot& slot, platform::CredentialStore& credentials,
                                                     platform::Files& files, const fs::path& data_dir,
                                                     const std::function<Key32()>& make_key) {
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

  // No key anywhere we can see. A store that could not be asked may still hold the key that
  // sealed an existing vault; a new key would then seal values that later runs cannot open.
  if (slot.guard_existing_vault && !store.missing && files.exists(data_dir / kVaultDbFile)) {
    return std::unexpected(std::string(slot.what) + ": none found (" + store.why + "; " + file.string() +
                           " holds no 32-byte key) while " + (data_dir / kVaultDbFile).string() +
                           " exists, so a new key would not open its values");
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
  return load_or_create_key(kVaultKeySlot, credentials, files, data_dir, [] { return random_key(); });
}

std::expected<Key32, std::string> load_or_create_signing_key(platform::CredentialStore& credentials,
                                                             platform::Files& files, const fs::path& data_dir) {
  // The temporary key object wipes its copy of the seed when it goes.
  return load_or_create_key(kSigningKeySlot, credentials, files, data_dir,
                            [] { return signing_key_seed(generate_signing_key()); });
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
