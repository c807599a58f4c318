// What start-up does before the window takes calls: find and create the data directory, load the
// two keys, open the vault. Each failure names its step, which the program prints as it ends.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "app_state.h"
#include "platform/credential_store.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace vtn {

struct StartupError {
  std::string step;    // "app data dir", "create data dir", "vault key", "signing key", "open vault store"
  std::string detail;  // the underlying error's text
  // The key loaders' texts already begin with their step.
  std::string text() const { return detail.starts_with(step) ? detail : step + ": " + detail; }
};

// `vtn_data_dir` is the VTN_DATA_DIR variable when present. Leaves a fresh, locked AppState with no
// session flag on disk.
std::expected<std::unique_ptr<AppState>, StartupError> open_app_state(const std::optional<std::string>& vtn_data_dir,
                                                                      const platform::Folders& folders,
                                                                      platform::Files& files,
                                                                      platform::CredentialStore& credentials);

}  // namespace vtn
