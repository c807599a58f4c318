#include "app-shared/session_flag.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "core-text/utf8.h"

namespace vtn {
namespace fs = std::filesystem;

void write_session_flag(platform::Files& files, const fs::path& data_dir, std::int64_t now) {
  const std::string text = std::to_string(std::max<std::int64_t>(now, 0));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // A flag that cannot be written reads as locked: the host then serves nothing, which is safe.
  (void)files.write_file_atomic(data_dir / kSessionFlagFile, {bytes, text.size()}, 0600);
}

void clear_session_flag(platform::Files& files, const fs::path& data_dir) {
  // A flag that cannot be removed stops counting once it is old: the host reads an old time as locked.
  (void)files.remove_file(data_dir / kSessionFlagFile);
}

std::optional<std::int64_t> parse_session_flag(std::string_view text) {
  std::string_view s = trim_white_space(text);
  // from_chars takes a "-" but not a "+"; a "+-" or "++" must not slip through either.
  const bool plus = s.starts_with('+');
  if (plus) s.remove_prefix(1);
  const std::string_view digits = !plus && s.starts_with('-') ? s.substr(1) : s;
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> read_session_flag(platform::Files& files, const fs::path& data_dir) {
  auto bytes = files.read_file(data_dir / kSessionFlagFile);
  if (!bytes) return std::nullopt;
  return parse_session_flag({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
}

}  // namespace vtn
