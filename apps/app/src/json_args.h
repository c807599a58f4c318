// Taking the arguments a command binds out of its call in one pass over the body's JSON text, without
// building the values of the keys it does not bind: a call's memory stays a small multiple of its body
// whatever the body holds. Byte arrays are read straight into bytes.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "command.h"
#include "command_args.h"
#include "core-crypto/bytes.h"

namespace vtn {

inline constexpr std::size_t kMaxCommandKeys = 8;

// One argument as the body holds it under its key.
struct PickedArg {
  bool found = false;
  // Text and integer arguments: the value when it is a scalar; an array or object is held as an empty one of
  // the same type, since only its kind shows in the refusal.
  nlohmann::json value;
  // Byte arrays: the bytes, or the reason they cannot be taken (take_bytes's texts).
  std::expected<Bytes, std::string> bytes;
};

struct PickedArgs {
  // The call carried raw bytes instead of a JSON object.
  bool raw_bytes = false;
  // Why the body gave no arguments at all (not JSON, or larger than the frame takes); empty when it was read.
  std::string unreadable;
  std::array<PickedArg, kMaxCommandKeys> args;  // args[i] for keys[i]
};

// The values of `keys` (at most kMaxCommandKeys, each read as kinds[i]) among the top-level keys of the call's
// JSON object; the last of a repeated key counts, as it does for a whole-tree parser. A body that is not
// one JSON value makes the whole call unreadable, even when the keys came before the fault.
PickedArgs pick_args(const CommandCall& call, std::span<const std::string_view> keys, std::span<const ArgKind> kinds);

}  // namespace vtn
