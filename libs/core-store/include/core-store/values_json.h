// The values JSON of a saved form's version: the bytes sealed into the vault and hashed by the signing
// commands, so the writer's output is fixed to the byte.
#pragma once

#include <expected>
#include <map>
#include <string>

#include "core-crypto/bytes.h"
#include "core-store/store_error.h"

namespace vtn {

// Compact, members in byte order of their keys, minimal escaping.
std::string values_json(const std::map<std::string, std::string>& values);

// Exactly one object whose members are all strings (a repeated key: the last one wins); anything else,
// a leading byte-order mark included, is StoreError::utf8().
std::expected<std::map<std::string, std::string>, StoreError> parse_values_json(const Bytes& plain);

}  // namespace vtn
