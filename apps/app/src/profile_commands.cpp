#include "profile_commands.h"

#include <mutex>

#include "app_lock.h"
#include "core-result/pass_on.h"
#include "store_text.h"

namespace vtn {

std::expected<void, std::string> create_profile(AppState& state, const std::string& id, const std::string& name) {
  StoreLock store(state);
  return done_or_text(state.store.upsert_profile(Profile{id, name}));
}

std::expected<std::vector<Profile>, std::string> list_profiles(AppState& state) {
  StoreLock store(state);
  return as_text_error(state.store.list_profiles());
}

std::expected<std::int64_t, std::string> delete_profile(AppState& state, const std::string& id,
                                                        const std::string& passphrase) {
  // The rounds of hashing run before the store is taken, so other commands are not held up.
  if (auto ok = verify_passphrase(state.data_dir, passphrase); !ok) return pass_on(ok);
  StoreLock store(state);
  return as_text_error(state.store.delete_profile(id));
}

std::expected<std::vector<DataPoint>, std::string> list_data_points(AppState& state, const std::string& profile_id) {
  StoreLock store(state);
  return as_text_error(state.store.list_data_points(profile_id));
}

std::expected<void, std::string> upsert_data_point(AppState& state, const std::string& profile_id,
                                                   const std::string& key, const std::string& value) {
  StoreLock store(state);
  const std::int64_t now = state.clock();  // read once the store is ours
  return done_or_text(state.store.upsert_data_point_at(profile_id, DataPoint{key, value}, now));
}

std::expected<void, std::string> delete_data_point(AppState& state, const std::string& profile_id,
                                                   const std::string& key) {
  StoreLock store(state);
  return done_or_text(state.store.delete_data_point(profile_id, key));
}

}  // namespace vtn
