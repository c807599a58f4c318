#include "native-host/session_flag.h"

#include <charconv>

#include "file_io.h"
#include "native-host/utf8.h"

namespace vtn::host {
namespace {
// A real flag is a few bytes; anything much larger is not one.
constexpr std::size_t kMaxFlagBytes = 4096;
}  // namespace

std::optional<std::int64_t> parse_session_stamp(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::string_view s = trim_white_space(text);
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  const bool minus = !s.empty() && s.front() == '-';
  if (plus && minus) return std::nullopt;
  const std::string_view digits = minus ? s.substr(1) : s;
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::int64_t stamp = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), stamp);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return stamp;
}

bool stamp_is_fresh(std::int64_t stamp, std::int64_t now) {
  if (stamp > now) return false;
  // now >= stamp, so the unsigned difference is the exact one even across the whole range.
  return static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(stamp) <=
         static_cast<std::uint64_t>(kSessionMaxAge);
}

bool app_session_active(const std::string& data_dir, std::int64_t now) {
  const auto text = read_small_file(data_dir + "/app-session.flag", kMaxFlagBytes);
  if (!text) return false;
  const auto stamp = parse_session_stamp(*text);
  return stamp && stamp_is_fresh(*stamp, now);
}

}  // namespace vtn::host
