// The passphrase record app-lock.json and the iterated hash it keeps. Pure: no files, no clock.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vtn {

inline constexpr std::uint32_t kLockIterations = 100000;

struct LockFile {
  std::string salt;  // 64 lower-case hex characters
  std::string hash;  // hash_passphrase(salt, trimmed passphrase, iters)
  std::uint32_t iters = kLockIterations;
  bool operator==(const LockFile&) const = default;
};

// Two-space indented, keys salt, hash, iters in that order, no line break after the brace.
std::string lock_file_json(const LockFile& record);

// Keys in any order, other keys ignored. A missing key, one of the three keys given twice, or a
// value of another JSON type (iters: an integer from 0 to 4294967295) is an error whose text
// describes the fault; the text never quotes the record's values.
std::expected<LockFile, std::string> parse_lock_file(std::string_view text);

// Iteration 1 hashes salt, a zero byte and the passphrase; each further one hashes the previous
// 64 hex characters. 0 and 1 both give one iteration. Lower-case hex.
std::string hash_passphrase(std::string_view salt, std::string_view passphrase, std::uint32_t iters);

// Exact, case-sensitive comparison whose time does not depend on where the texts differ.
bool hashes_equal(std::string_view a, std::string_view b);

}  // namespace vtn
