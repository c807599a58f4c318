// Backup commands: one profile's data points out to a passphrase-sealed file and back in.
// The key derivation is slow on purpose, so it runs outside the store mutex in both directions.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "core-crypto/bytes.h"

namespace vtn {

struct AppState;

// The passphrase is used exactly as given (never trimmed) and must be at least 8 bytes of UTF-8.
std::expected<Bytes, std::string> export_vault(AppState& state, const std::string& profile_id,
                                               const std::string& passphrase);
// Upserts each string member of the backup's data (updated_at 0), in key order; returns how many.
// A failed write midway keeps the values written before it.
std::expected<std::int64_t, std::string> import_vault(AppState& state, const std::string& profile_id,
                                                      const std::string& passphrase, const Bytes& file);

}  // namespace vtn
