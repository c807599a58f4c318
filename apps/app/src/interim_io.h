// Stand-ins for the shared file and clock helpers that libs/app-shared is about to provide
// (session flag, clock, atomic private file writes). Kept in their own namespace so nothing
// clashes when the shared ones land; then this file goes away.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vtn::interim {

// Whole seconds since 1970; 0 for an earlier time.
std::int64_t unix_secs(std::chrono::system_clock::time_point t);
std::int64_t now_unix_secs();

// Writes a temporary file beside `target` (mode 0600), fsyncs it and renames it over `target`,
// so a crash leaves either the old file or the new one. The OS error text on failure.
std::expected<void, std::string> write_private_file_atomic(const std::filesystem::path& target,
                                                           std::string_view content);

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// app-session.flag in `data_dir` holding the current time; errors ignored.
void write_session_flag(const std::filesystem::path& data_dir);
// Removes app-session.flag from `data_dir`; errors (a missing file too) ignored.
void clear_session_flag(const std::filesystem::path& data_dir);

}  // namespace vtn::interim
