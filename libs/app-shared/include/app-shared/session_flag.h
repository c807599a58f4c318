// app-session.flag in the data directory: the Unix time of the desktop program's last sign of being
// unlocked, as decimal digits and nothing else. The desktop program writes and removes it;
// orvanta-host reads it to decide whether the vault may be served.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/files.h"

namespace vtn {

inline constexpr std::string_view kSessionFlagFile = "app-session.flag";

// Writes `now` (a negative time as 0), replacing the file atomically so a reader never sees
// half a number. A failure is ignored: the host then counts the app as locked.
void write_session_flag(platform::Files& files, const std::filesystem::path& data_dir, std::int64_t now);

// Removes the flag; a missing file or a failure is ignored.
void clear_session_flag(platform::Files& files, const std::filesystem::path& data_dir);

// The flag's time: Unicode white space at both ends is dropped, then an optional single "+" or
// "-" and one or more decimal digits within the signed 64-bit range. Anything else gives nothing.
std::optional<std::int64_t> parse_session_flag(std::string_view text);

// The time in the data directory's flag; nothing when it is missing, unreadable or unparsable.
std::optional<std::int64_t> read_session_flag(platform::Files& files, const std::filesystem::path& data_dir);

}  // namespace vtn
