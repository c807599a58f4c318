// The lock gate's input: app-session.flag, which the desktop program rewrites every 30 s while it is unlocked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vtn::host {

// Seconds a stamp may be old and still count.
inline constexpr std::int64_t kSessionMaxAge = 120;

// The flag's text: Unicode white space at both ends, then an optional single sign and decimal digits
// within the signed 64-bit range; anything else gives nothing.
std::optional<std::int64_t> parse_session_stamp(std::string_view text);

// 0 to kSessionMaxAge seconds old; a stamp from the future does not count.
bool stamp_is_fresh(std::int64_t stamp, std::int64_t now);

// Reads `data_dir`/app-session.flag afresh; missing, unreadable, not UTF-8 or unparsable: false.
bool app_session_active(const std::string& data_dir, std::int64_t now);

}  // namespace vtn::host
