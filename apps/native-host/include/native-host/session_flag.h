// The lock gate's input: app-session.flag, which the desktop program rewrites every 30 s while it is unlocked.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/files.h"

namespace vtn::host {

// Seconds a stamp may be old and still count.
inline constexpr std::int64_t kSessionMaxAge = 120;

// 0 to kSessionMaxAge seconds old; a stamp from the future does not count.
bool stamp_is_fresh(std::int64_t stamp, std::int64_t now);

// Reads the flag afresh; missing, unreadable or unparsable counts as locked.
bool app_session_active(platform::Files& files, const std::filesystem::path& data_dir, std::int64_t now);

}  // namespace vtn::host
