#include "native-host/shared_vault.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "app-shared/keys.h"
#include "core-crypto/seal.h"

namespace vtn::host {

VaultKey vault_key_or_run_key(std::optional<Key32> stored) {
  if (stored) return {*stored, true};
  return {random_key(), false};
}

std::expected<HostVault, std::string> open_shared_vault(const std::string& data_dir, const VaultKey& key) {
  // Joined as the desktop program joins it, so an empty folder name means the current folder, not the root.
  auto store = Store::open_store((std::filesystem::path(data_dir) / kVaultDbFile).native(), key.key);
  if (!store) return std::unexpected(store.error().debug());
  return HostVault{std::move(*store), key.stored, false};
}

std::optional<std::string> refuse_write(HostVault& vault) {
  if (!vault.key_stored) return std::string(kNoStoredKeyText);
  if (vault.key_confirmed) return std::nullopt;
  auto counts = vault.store.data_point_counts();
  if (!counts) return counts.error().debug();
  // The smallest profile is the cheapest to open; one value that opens proves the key.
  std::vector<std::pair<std::int64_t, std::string>> by_size;
  for (const auto& [id, n] : *counts) by_size.emplace_back(n, id);
  std::ranges::sort(by_size);
  for (const auto& [n, id] : by_size) {
    auto points = vault.store.list_data_points(id);
    if (points) {
      vault.key_confirmed = true;
      return std::nullopt;
    }
    const StoreError& e = points.error();
    if (e.kind() == StoreError::Kind::Crypto && e.crypto_error() && *e.crypto_error() == CryptoError::Open) {
      return std::string(kWrongKeyText);
    }
    if (e.kind() == StoreError::Kind::Db) return e.debug();
    // A damaged value says nothing about the key; look further.
  }
  return std::nullopt;
}

}  // namespace vtn::host
