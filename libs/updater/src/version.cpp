/*
 * Reads semantic version text into a Version and orders two versions by precedence. parse_version
 * peels the text from the back: the build part after '+', then the pre-release after '-', and what
 * remains must be three numbers. Each parsing step gives nullopt at the first fault, so a caller
 * gets a whole Version or none. compare_precedence never looks at the build part, so
 * "1.0.6+rebuild" ranks equal to "1.0.6".
 */
#include "updater/version.h"

#include <algorithm>
#include <array>

namespace vtn::updater {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) { return !s.empty() && std::ranges::all_of(s, is_digit); }

// "0" or digits without a leading zero.
bool is_numeric_identifier(std::string_view s) { return all_digits(s) && (s.size() == 1 || s.front() != '0'); }

std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (!is_numeric_identifier(s)) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : s) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, since an unsigned overflow would wrap unnoticed. With n =
    // 1844674407370955161, a digit 5 gives exactly UINT64_MAX and a digit 6 is refused.
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-].
std::optional<std::vector<std::string>> split_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t dot = s.find('.');
    const std::string_view id = s.substr(0, dot);
    // Also catches a trailing dot: "rc." leaves an empty s for the next round.
    if (id.empty() || !std::ranges::all_of(id, is_identifier_char)) return std::nullopt;
    // Pre-releases refuse "01"; build parts pass false and may hold it.
    if (numeric_without_leading_zero && all_digits(id) && !is_numeric_identifier(id)) return std::nullopt;
    out.emplace_back(id);
    if (dot == std::string_view::npos) return out;
    s.remove_prefix(dot + 1);
  }
}

// Numeric identifiers have no leading zeros, so the longer one is larger; then digit by digit.
std::strong_ordering compare_numeric_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_num = all_digits(a);
  const bool b_num = all_digits(b);
  if (a_num && b_num) return compare_numeric_text(a, b);
  // A numeric identifier ranks below one with letters: "1.0.0-1" comes before "1.0.0-rc".
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  Version v;
  // '+' goes first because a build part may contain '-': "1.0.0+a-b" has no pre-release.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    const auto build = split_identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    v.build = std::string(text.substr(plus + 1));
    text = text.substr(0, plus);
  }
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = split_identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.prerelease = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::array<std::uint64_t*, 3> parts{&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;  // exactly three parts
    const auto n = parse_number(text.substr(0, dot));
    if (!n) return std::nullopt;
    *parts[i] = *n;
    text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  }
  return v;
}

std::strong_ordering compare_precedence(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (a.prerelease.empty() || b.prerelease.empty()) {
    // A release outranks any of its pre-releases.
    return a.prerelease.empty() <=> b.prerelease.empty();
  }
  const std::size_t n = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = compare_identifier(a.prerelease[i], b.prerelease[i]); c != 0) return c;
  }
  // With all shared identifiers equal, the longer list is larger: "rc" < "rc.1".
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace vtn::updater
