#include "startup.h"

#include "app-shared/data_dir.h"
#include "app-shared/keys.h"
#include "app-shared/session_flag.h"

namespace vtn {

std::expected<std::unique_ptr<AppState>, StartupError> open_app_state(const std::optional<std::string>& vtn_data_dir,
                                                                      const platform::Folders& folders,
                                                                      platform::Files& files,
                                                                      platform::CredentialStore& credentials) {
  auto dir = resolve_data_dir(vtn_data_dir, folders);
  if (!dir) return std::unexpected(StartupError{"app data dir", dir.error()});
  if (auto made = create_data_dir(files, *dir); !made) return std::unexpected(StartupError{"create data dir", made.error()});

  auto vault_key = load_or_create_vault_key(credentials, files, *dir);
  if (!vault_key) return std::unexpected(StartupError{"vault key", vault_key.error()});
  auto sign_key = load_or_create_signing_key(credentials, files, *dir);
  if (!sign_key) return std::unexpected(StartupError{"signing key", sign_key.error()});

  // The path goes to SQLite as its own bytes.
  auto store = Store::open_store((*dir / kVaultDbFile).native(), *vault_key);
  if (!store) return std::unexpected(StartupError{"open vault store", store.error().message()});

  auto state = std::make_unique<AppState>(*dir, std::move(*store), *sign_key);
  // Every run starts locked: a flag left by an earlier run must not keep the companion host open.
  clear_session_flag(files, state->data_dir);
  return state;
}

}  // namespace vtn
