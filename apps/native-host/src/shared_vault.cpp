#include "native-host/shared_vault.h"

#include <filesystem>
#include <utility>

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

std::optional<std::string> refuse_sealing(HostVault& vault) {
  if (!vault.key_stored) return std::string(kNoStoredKeyText);
  if (vault.key_confirmed) return std::nullopt;
  auto fit = vault.store.check_key();
  if (!fit) return fit.error().debug();
  switch (*fit) {
    case Store::KeyFit::Opens:
      vault.key_confirmed = true;
      return std::nullopt;
    case Store::KeyFit::DoesNotOpen:
      return std::string(kWrongKeyText);
    case Store::KeyFit::NothingSealed:
      // Nothing to judge the stored key by; the desktop program reads the same stored key.
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vtn::host
