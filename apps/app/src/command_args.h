// Taking typed command arguments out of the call's JSON object, and the texts of a call that is
// refused before its body runs. The reasons name only kinds, never values: an argument may be a
// passphrase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core-crypto/bytes.h"

namespace vtn {

enum class ArgKind : std::uint8_t { Text, Integer, ByteArray };

// A JSON string, unchanged.
std::expected<std::string, std::string> take_text(const nlohmann::json& value);
// A JSON integer in the signed 64-bit range (no fractions, no strings of digits).
std::expected<std::int64_t, std::string> take_integer(const nlohmann::json& value);
// A JSON array whose every element is an integer from 0 to 255, or the bytes' standard base64 text (a large
// document travels as text a third longer than itself, where an array of numbers is about four times longer).
std::expected<Bytes, std::string> take_bytes(const nlohmann::json& value);
// Element `index` of such an array (an array or object element may be given as an empty one).
std::expected<std::uint8_t, std::string> take_byte_element(const nlohmann::json& element, std::size_t index);

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);
// "command {command} missing required key {key}"
std::string missing_key_reason(std::string_view command, std::string_view key);
// "command {command} expected a value for key {key} but the IPC call used a bytes payload"
std::string bytes_payload_reason(std::string_view command, std::string_view key);
// The text for a command that needs the state before start-up registered it.
std::string state_not_managed_text(std::string_view command);

}  // namespace vtn
