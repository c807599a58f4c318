// What the host takes from the operating system: environment, folders, clock, the stored vault key.
// One narrow place, so the host's logic above it stays pure and testable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core-crypto/bytes.h"

namespace vtn::host::platform {

// VTN_DATA_DIR unchanged when set, else the app data folder; the host never creates it.
std::string data_dir();
// The vault key as the desktop program stored it (credential store, else `vault.key`); never creates one.
std::optional<Key32> stored_vault_key(const std::string& data_dir);
// Whole seconds since 1970; 0 for a clock before 1970.
std::int64_t now_unix_secs();
// The user's configuration folder (browsers keep their profiles there); nothing when it cannot be found.
std::optional<std::string> user_config_dir();
// The folder private temporary folders are made in.
std::string temp_parent();

}  // namespace vtn::host::platform
