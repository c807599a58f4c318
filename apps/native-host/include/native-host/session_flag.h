// The lock gate's input: app-session.flag, which the desktop program rewrites every 30 s while it is unlocked.
#pragma once

#include <cstdint>
#include <filesystem>

#include <optional>

#include "platform/file_watch.h"
#include "platform/files.h"

namespace vtn::host {

// Seconds a stamp may be old and still count.
inline constexpr std::int64_t kSessionMaxAge = 120;

// 0 to kSessionMaxAge seconds old; a stamp from the future does not count.
bool stamp_is_fresh(std::int64_t stamp, std::int64_t now);

// Reads the flag afresh; missing, unreadable or unparsable counts as locked.
bool app_session_active(platform::Files& files, const std::filesystem::path& data_dir, std::int64_t now);

// The flag of one data directory for a run of requests: each is judged on the flag as it is at that moment,
// but the file is read again only when the kernel reports that it may have changed.
class SessionFlag {
 public:
  SessionFlag(platform::Files& files, const std::filesystem::path& data_dir);
  bool active(std::int64_t now);

 private:
  platform::Files& files_;
  std::filesystem::path data_dir_;
  platform::FileWatch watch_;
  std::optional<std::int64_t> stamp_;
};

}  // namespace vtn::host
