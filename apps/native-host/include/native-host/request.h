// Reading one request body and the keys of a request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vtn::host {

// Objects keep their keys in byte order, which is the order replies are written in.
using Json = nlohmann::json;

inline constexpr std::size_t kMaxRequestDepth = 128;
// No message needs more than a handful of values; the cap keeps what a frame builds within a small
// multiple of its own size (a frame of empty arrays would otherwise take some 20 times its size).
inline constexpr std::size_t kMaxRequestValues = 100000;

// Exactly one JSON value, or {} for anything else: ill-formed UTF-8, a syntax error, bytes after the value,
// nesting deeper than kMaxRequestDepth, more than kMaxRequestValues values (arrays, objects and scalars
// alike), an empty body. A repeated key keeps its last value. Never throws.
Json parse_request(std::string_view body) noexcept;

// Keys are looked up only in objects; in any other value every key is absent.
// A text key: the JSON text unchanged, otherwise "".
std::string text_key(const Json& request, std::string_view key);
// A count key: a non-negative integer that fits 64 unsigned bits, otherwise nothing.
std::optional<std::uint64_t> count_key(const Json& request, std::string_view key);
// A time key: an integer in the signed 64-bit range, otherwise 0.
std::int64_t time_key(const Json& request, std::string_view key);

}  // namespace vtn::host
