// The vault the host shares with the desktop program: same folder, same key, a connection of its own.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "core-crypto/bytes.h"
#include "core-store/store.h"

namespace vtn::host {

struct HostVault {
  Store store;
  // False when neither the credential store nor vault.key gave a key and the host runs on a key of its own.
  bool key_stored = false;
  // Set once the key has opened a value of this vault; the key is fixed for the run, so it stays true.
  bool key_confirmed = false;
};

// The stored key, else 32 fresh bytes for this run only (never written anywhere).
struct VaultKey {
  Key32 key{};
  bool stored = false;
};
VaultKey vault_key_or_run_key(std::optional<Key32> stored);

// Opens `data_dir`/vault.db (created with its tables when the folder exists); the failure is the
// store error's debug form.
std::expected<HostVault, std::string> open_shared_vault(const std::string& data_dir, const VaultKey& key);

// A value sealed under a key the desktop program cannot open would be lost to it, so the host refuses
// every write that seals (upsertData) when its key is not stored, or when its key opens none of the sealed
// values already in the vault (data points, form versions, documents). Writes that seal nothing (a profile
// row, a deletion) lose nothing and are never refused. Gives the refusal (or the store error met while
// checking), or nothing when the write may go ahead.
inline constexpr const char* kNoStoredKeyText =
    "vault writes are refused: no stored vault key \u2014 run the Veltrane app once to create it";
inline constexpr const char* kWrongKeyText = "vault writes are refused: the stored vault key does not open this vault";
std::optional<std::string> refuse_sealing(HostVault& vault);

}  // namespace vtn::host
