/*
 * Turns single JSON values into the typed arguments a command body takes, and words the refusal
 * when one does not fit. Each take function returns either the value or a reason; the binding code
 * wraps that reason with invalid_args_text, which adds the key and the command. No conversion is
 * attempted between kinds, so the text "5" is not accepted as an integer.
 */
#include "command_args.h"

#include <limits>
#include <optional>

#include "core-crypto/base64.h"

namespace vtn {

namespace {

using nlohmann::json;

// What the value is, for a mismatch reason; never the value itself.
std::string_view kind_of(const json& v) {
  // The parser's storage type decides, not the numeric value: 1e3 and 2.0 are stored as floats and
  // so are not called integers.
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a number with a fraction or exponent";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::binary: return "binary data";
    case json::value_t::discarded: break;
  }
  return "an unreadable value";
}

// Integers only (nlohmann keeps non-negative ones as unsigned); nothing when out of i64 range.
std::optional<std::int64_t> as_i64(const json& v) {
  // is_number_integer is also true for unsigned values, so they are excluded here and get their
  // own range check below.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // Compared as unsigned before the cast: 9223372036854775807 passes, while 9223372036854775808
    // would turn negative if cast and gives nothing instead.
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}

constexpr std::string_view kI64Range = "an integer from -9223372036854775808 to 9223372036854775807";

}  // namespace

std::expected<std::string, std::string> take_text(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  return std::unexpected(std::string("expected a string, found ").append(kind_of(value)));
}

std::expected<std::int64_t, std::string> take_integer(const json& value) {
  if (auto n = as_i64(value)) return *n;
  // An unsigned value gets here only when as_i64 found it too large, so the reason can say so
  // instead of "found an integer".
  if (value.is_number_unsigned()) {
    return std::unexpected(std::string("expected ").append(kI64Range).append(", found an integer above that range"));
  }
  return std::unexpected(std::string("expected ").append(kI64Range).append(", found ").append(kind_of(value)));
}

std::expected<std::uint8_t, std::string> take_byte_element(const json& element, std::size_t index) {
  const auto n = as_i64(element);
  // The range is checked before the cast below, which would otherwise wrap 256 to 0 and -1 to 255.
  if (!n || *n < 0 || *n > 255) {
    // 256 is reported as an integer outside the range, but 1.5 or a string by its kind.
    const std::string_view found =
        (element.is_number_integer() ? std::string_view("an integer outside that range") : kind_of(element));
    return std::unexpected("expected an integer from 0 to 255 at index " + std::to_string(index) + ", found " +
                           std::string(found));
  }
  return static_cast<std::uint8_t>(*n);
}

std::expected<Bytes, std::string> take_bytes(const json& value) {
  // A string is always read as base64, never as the bytes of its own characters.
  if (value.is_string()) {
    if (auto bytes = base64_decode(value.get_ref<const std::string&>())) return std::move(*bytes);
    return std::unexpected(std::string("expected an array of integers from 0 to 255 or their base64 text, found a string "
                                       "that is not base64 text"));
  }
  if (!value.is_array()) {
    return std::unexpected(std::string("expected an array of integers from 0 to 255, found ").append(kind_of(value)));
  }
  Bytes out;
  out.reserve(value.size());
  std::size_t index = 0;
  for (const auto& element : value) {
    // The first bad element refuses the whole array, named by its zero-based position: [1, 300]
    // fails at index 1. An empty array gives empty bytes.
    auto byte = take_byte_element(element, index++);
    if (!byte) return std::unexpected(std::move(byte.error()));
    out.push_back(*byte);
  }
  return out;
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
  return std::string("invalid args `")
      .append(key)
      .append("` for command `")
      .append(command)
      .append("`: ")
      .append(reason);
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return std::string("command ").append(command).append(" missing required key ").append(key);
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  return std::string("command ")
      .append(command)
      .append(" expected a value for key ")
      .append(key)
      .append(" but the IPC call used a bytes payload");
}

std::string state_not_managed_text(std::string_view command) {
  return std::string("state not managed for field `state` on command `")
      .append(command)
      .append("`. You must call `.manage()` before using this command");
}

}  // namespace vtn
