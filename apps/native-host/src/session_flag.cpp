#include "native-host/session_flag.h"

#include "app-shared/session_flag.h"

namespace vtn::host {

bool stamp_is_fresh(std::int64_t stamp, std::int64_t now) {
  if (stamp > now) return false;
  // now >= stamp, so the unsigned difference is the exact one even across the whole range.
  return static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(stamp) <=
         static_cast<std::uint64_t>(kSessionMaxAge);
}

bool app_session_active(platform::Files& files, const std::filesystem::path& data_dir, std::int64_t now) {
  const auto stamp = read_session_flag(files, data_dir);
  return stamp && stamp_is_fresh(*stamp, now);
}

SessionFlag::SessionFlag(platform::Files& files, const std::filesystem::path& data_dir)
    : files_(files), data_dir_(data_dir), watch_(data_dir, std::string(kSessionFlagFile)) {}

bool SessionFlag::active(std::int64_t now) {
  if (watch_.changed()) {
    watch_.follow_file();
    stamp_ = read_session_flag(files_, data_dir_);
  }
  return stamp_ && stamp_is_fresh(*stamp_, now);
}

}  // namespace vtn::host
