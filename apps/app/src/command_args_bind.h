// Binding a call's arguments to a command body's parameters. The argument kinds come from the
// body's own parameter types:
//   AppState&           the registered state (not from the JSON)
//   AppHandle&          the application handle (not from the JSON)
//   std::string         text
//   std::int64_t        integer in the signed 64-bit range
//   Bytes               array of integers 0..255, or their base64 text
// and the row's keys name the text/integer/bytes parameters in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app_state.h"
#include "command.h"
#include "command_args.h"
#include "json_args.h"
#include "core-crypto/bytes.h"

namespace vtn {

namespace command_detail {

template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
  using result = R;
  using params = std::tuple<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};

template <class P>
using Plain = std::remove_cvref_t<P>;

template <class P>
inline constexpr bool is_state = std::is_same_v<Plain<P>, AppState>;
template <class P>
inline constexpr bool is_app = std::is_same_v<Plain<P>, AppHandle>;
template <class P>
inline constexpr bool is_keyed = !is_state<P> && !is_app<P>;

// Where a taken argument waits until the body runs.
template <class P>
using Stored = std::conditional_t<is_keyed<P>, Plain<P>, Plain<P>*>;

template <class Params, std::size_t... I>
consteval std::size_t count_keyed(std::index_sequence<I...>) {
  return (std::size_t{0} + ... + (is_keyed<std::tuple_element_t<I, Params>> ? std::size_t{1} : std::size_t{0}));
}
template <class Params, std::size_t I>
inline constexpr std::size_t key_index = count_keyed<Params>(std::make_index_sequence<I>{});

template <class Params, std::size_t... I>
consteval bool takes_state(std::index_sequence<I...>) {
  return (false || ... || is_state<std::tuple_element_t<I, Params>>);
}

template <class P>
consteval ArgKind kind_of_param() {
  if constexpr (std::is_same_v<Plain<P>, std::int64_t>) {
    return ArgKind::Integer;
  } else if constexpr (std::is_same_v<Plain<P>, Bytes>) {
    return ArgKind::ByteArray;
  } else {
    return ArgKind::Text;
  }
}

// The kinds of the first N keyed parameters, in order.
template <class Params, std::size_t N, std::size_t... I>
consteval std::array<ArgKind, N> keyed_kinds(std::index_sequence<I...>) {
  std::array<ArgKind, N> kinds{};
  std::size_t n = 0;
  ((is_keyed<std::tuple_element_t<I, Params>> && n < N
        ? void(kinds[n++] = kind_of_param<std::tuple_element_t<I, Params>>())
        : void()),
   ...);
  return kinds;
}

template <class T>
std::expected<T, std::string> take_value(PickedArg& arg) {
  if constexpr (std::is_same_v<T, std::string>) {
    return take_text(arg.value);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return take_integer(arg.value);
  } else if constexpr (std::is_same_v<T, Bytes>) {
    return std::move(arg.bytes);
  } else {
    static_assert(sizeof(T) == 0, "command arguments are std::string, std::int64_t or Bytes");
  }
}

// Takes the parameter P of `command` into `out`; `key` is its JSON key and `arg` what the body holds under
// it (both unused for AppState& and AppHandle&). On failure `refusal` holds the answer to the call.
template <class P>
bool take_one(const CommandEnv& env, PickedArgs& picked, std::string_view command, std::string_view key,
              PickedArg* arg, Stored<P>& out, CommandReply& refusal) {
  if constexpr (is_state<P>) {
    if (env.state == nullptr) {
      refusal = CommandReply::reject(state_not_managed_text(command));
      return false;
    }
    out = env.state;
    return true;
  } else if constexpr (is_app<P>) {
    if (env.app == nullptr) {
      refusal = CommandReply::reject(std::string("no application handle for command `").append(command).append("`"));
      return false;
    }
    out = env.app;
    return true;
  } else {
    if (picked.raw_bytes) {
      refusal = CommandReply::reject(invalid_args_text(key, command, bytes_payload_reason(command, key)));
      return false;
    }
    if (!picked.unreadable.empty()) {
      refusal = CommandReply::reject(invalid_args_text(key, command, picked.unreadable));
      return false;
    }
    if (!arg->found) {
      refusal = CommandReply::reject(invalid_args_text(key, command, missing_key_reason(command, key)));
      return false;
    }
    auto value = take_value<Plain<P>>(*arg);
    if (!value) {
      refusal = CommandReply::reject(invalid_args_text(key, command, value.error()));
      return false;
    }
    out = std::move(*value);
    return true;
  }
}

template <class P>
decltype(auto) hand_over(Stored<P>& stored) {
  if constexpr (is_keyed<P>) {
    return std::move(stored);
  } else {
    return *stored;
  }
}

}  // namespace command_detail

}  // namespace vtn
