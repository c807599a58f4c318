// Joins bits of text (strings, views, characters, integers) into one string. The toolchain's library has
// no std::format yet.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace vtn::frame {

namespace detail {
inline void append(std::string& out, std::string_view text) { out.append(text); }
inline void append(std::string& out, char c) { out.push_back(c); }
template <std::integral I>
  requires(!std::same_as<I, char> && !std::same_as<I, bool>)
void append(std::string& out, I number) {
  out.append(std::to_string(number));
}
}  // namespace detail

template <typename... Items>
std::string cat(const Items&... items) {
  std::string out;
  (detail::append(out, items), ...);
  return out;
}

}  // namespace vtn::frame
