// Profiles and their data points, as the web interface keeps them. The dispatcher has already
// refused the call while the app is locked; each body holds the store's mutex for its store work.
// Strings reach the store unchanged (no trimming, no validation); store failures come back as
// StoreError::message.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "app_state.h"
#include "core-store/records.h"

namespace vtn {

std::expected<void, std::string> create_profile(AppState& state, const std::string& id, const std::string& name);
std::expected<std::vector<Profile>, std::string> list_profiles(AppState& state);
// Checks the passphrase before it takes the store; the count of data points removed.
std::expected<std::int64_t, std::string> delete_profile(AppState& state, const std::string& id,
                                                        const std::string& passphrase);
std::expected<std::vector<DataPoint>, std::string> list_data_points(AppState& state, const std::string& profile_id);
std::expected<void, std::string> upsert_data_point(AppState& state, const std::string& profile_id,
                                                   const std::string& key, const std::string& value);
std::expected<void, std::string> delete_data_point(AppState& state, const std::string& profile_id,
                                                   const std::string& key);

}  // namespace vtn
