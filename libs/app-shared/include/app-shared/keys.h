// The vault key and the signing-key seed, kept across runs.
//
// Each key lives in the credential store (service "com.orvanta.app", user "vault-key" or
// "sign-key") as 64 lower-case hex digits; when the credential store cannot keep it, in a file of
// the 32 raw bytes in the data directory (vault.key, sign.key; mode 0600, written atomically).
//
// Loading, in order:
//  1. A credential-store value that decodes to 32 bytes is the key; nothing is written.
//  2. Otherwise a 32-byte file is the key. When the store answered "no such entry", the key is
//     also written to the store (adopted), so an earlier run's file key is never replaced.
//     A store value that does not decode is left as it is.
//  3. Otherwise a new key is made, into the store when it answered "no such entry", else (or when
//     that write fails) into the file, replacing a file of the wrong length.
// No key is made, and loading fails, when
//  - the file exists but cannot be read (it may hold the key), or
//  - for the vault key: vault.db holds a sealed value (or what it holds cannot be told), whatever the
//    store answered: a new key would not open those values, so no run ever replaces their key;
//  - or the new key can be stored neither in the store nor in the file.
// A vault.db without sealed values (an empty one, profiles only) never keeps a key from being made.
// Error texts name the step and the reason, never a key.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core-crypto/bytes.h"
#include "platform/credential_store.h"
#include "platform/files.h"

namespace vtn {

inline constexpr std::string_view kCredentialService = "com.orvanta.app";
inline constexpr std::string_view kVaultDbFile = "vault.db";

// Where one key is kept and how carefully a new one is made.
struct KeySlot {
  std::string_view what;       // for error texts: "vault key"
  std::string_view user;       // the credential-store user
  std::string_view file_name;  // the fallback file in the data directory
  bool guard_existing_vault;   // refuse to make a key while vault.db holds values sealed under the old one
};

// Whether the vault file holds a sealed value; the reason when that cannot be told.
using SealedValueProbe = std::function<std::expected<bool, std::string>(const std::filesystem::path& vault_db)>;

// The probe for real vault files.
std::expected<bool, std::string> vault_file_holds_sealed_values(const std::filesystem::path& vault_db);

inline constexpr KeySlot kVaultKeySlot{"vault key", "vault-key", "vault.key", true};
// A new signing key loses nothing: each stored signature carries its own public key.
inline constexpr KeySlot kSigningKeySlot{"signing key", "sign-key", "sign.key", false};

// The algorithm above for one slot; `make_key` gives the new key when one is needed.
std::expected<Key32, std::string> load_or_create_key(const KeySlot& slot, platform::CredentialStore& credentials,
                                                     platform::Files& files, const std::filesystem::path& data_dir,
                                                     const std::function<Key32()>& make_key,
                                                     const SealedValueProbe& holds_sealed_values);

// New keys from random_key.
std::expected<Key32, std::string> load_or_create_vault_key(platform::CredentialStore& credentials,
                                                           platform::Files& files,
                                                           const std::filesystem::path& data_dir);

// New seeds from a freshly generated Ed25519 key.
std::expected<Key32, std::string> load_or_create_signing_key(platform::CredentialStore& credentials,
                                                             platform::Files& files,
                                                             const std::filesystem::path& data_dir);

// For orvanta-host, which never writes a key: the credential store's vault key when it decodes,
// else a 32-byte vault.key; otherwise nothing (the host then must not seal new values).
std::optional<Key32> read_vault_key(platform::CredentialStore& credentials, platform::Files& files,
                                    const std::filesystem::path& data_dir);

}  // namespace vtn
