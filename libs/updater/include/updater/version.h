// Semantic versions (MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]) and their precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vtn::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers, empty for a release
  std::string build;                    // ignored by precedence
};

// Strict: no leading "v", no leading zeros in numeric parts, no empty identifiers, no white space.
std::optional<Version> parse_version(std::string_view text);

// Precedence: numbers first; a pre-release sorts before its release; pre-release identifiers compare
// left to right, numeric ones by value and below alphanumeric ones, a longer list wins a tie.
// Build metadata never counts, so 1.0.6+a and 1.0.6+b are equal.
std::strong_ordering compare_precedence(const Version& a, const Version& b);

inline bool is_newer(const Version& candidate, const Version& current) {
  return compare_precedence(candidate, current) == std::strong_ordering::greater;
}

}  // namespace vtn::updater
