#include "saved_form_names.h"

#include <charconv>

#include "core-text/utf8.h"

namespace vtn {

std::string catalog_form_instance_id(std::string_view profile_id, std::string_view entry_id) {
  return std::string(profile_id).append(":").append(entry_id);
}

std::string brought_form_name(std::string_view name) {
  const std::string_view trimmed = trim_white_space(name);
  return trimmed.empty() ? std::string("form") : std::string(trimmed);
}

std::string brought_form_slug(std::string_view name) {
  std::string slug;
  for (const char ch : trim_white_space(name)) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= '0' && b <= '9') {
      slug += ch;
    } else if (b >= 'A' && b <= 'Z') {
      slug += static_cast<char>(b - 'A' + 'a');
    } else if (b >= 'a' && b <= 'z') {
      slug += ch;
    } else if (b < 0x80 || b >= 0xC0) {
      // An ASCII non-alphanumeric or the first byte of a multi-byte character: one "-" per character.
      slug += '-';
    }
  }
  const auto first = slug.find_first_not_of('-');
  if (first == std::string::npos) return "form";
  const auto last = slug.find_last_not_of('-');
  return slug.substr(first, last - first + 1);
}

std::int64_t read_field_count(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
  }
  // from_chars takes a leading "-" but not "+".
  const std::string_view number = text.front() == '+' ? digits : text;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return 0;
  return value;
}

}  // namespace vtn
