// One row of the command table: a name, whether the app must be unlocked, how it runs, the JSON
// keys of its arguments, and the body. The argument kinds come from the body's own parameter
// types, so a row cannot disagree with its body:
//   AppState&           the registered state (not from the JSON)
//   AppHandle&          the application handle (not from the JSON)
//   std::string         text
//   std::int64_t        integer in the signed 64-bit range
//   Bytes               array of integers 0..255
// and the keys name the text/integer/bytes parameters in order. The body returns its result, or
// std::expected<result, std::string> whose error text rejects the call. Results:
//   void                JSON null
//   std::string         JSON string
//   std::int64_t, bool  JSON number / boolean
//   Bytes               JSON array of numbers
//   RawBytes            the bytes themselves as the response body
//   nlohmann::ordered_json, or any record with `nlohmann::ordered_json to_json(const R&)`,
//   or a std::vector of those: compact JSON, keys in the record's order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app_lock.h"
#include "app_state.h"
#include "command.h"
#include "command_args.h"
#include "core-crypto/bytes.h"
#include "raw_bytes.h"

namespace vtn {

// Yes: refused with the locked text while the app is locked, after the arguments were taken and
// before the body runs.
enum class Lock : bool { No, Yes };
// Task: runs through CommandEnv::spawn_task (network commands); Sync: on the caller's thread.
enum class Run : std::uint8_t { Sync, Task };

inline constexpr std::size_t kMaxCommandKeys = 8;

enum class ArgKind : std::uint8_t { Text, Integer, ByteArray };

struct CommandRow {
  std::string_view name;
  Lock lock = Lock::No;
  Run run = Run::Sync;
  std::array<std::string_view, kMaxCommandKeys> keys{};
  std::array<ArgKind, kMaxCommandKeys> kinds{};  // of keys[i], from the body's parameter types
  std::size_t key_count = 0;
  bool takes_state = false;  // the body takes AppState&, the way to the vault
  // Takes the arguments, checks the lock, runs the body and renders its answer.
  CommandReply (*invoke)(const CommandEnv&, const CommandCall&, const CommandRow&) = nullptr;
};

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

template <class Params, std::size_t... I>
consteval std::array<ArgKind, kMaxCommandKeys> keyed_kinds(std::index_sequence<I...>) {
  std::array<ArgKind, kMaxCommandKeys> kinds{};
  std::size_t n = 0;
  ((is_keyed<std::tuple_element_t<I, Params>> && n < kMaxCommandKeys
        ? void(kinds[n++] = kind_of_param<std::tuple_element_t<I, Params>>())
        : void()),
   ...);
  return kinds;
}

template <class T>
std::expected<T, std::string> take_value(const nlohmann::json& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    return take_text(v);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return take_integer(v);
  } else if constexpr (std::is_same_v<T, Bytes>) {
    return take_bytes(v);
  } else {
    static_assert(sizeof(T) == 0, "command arguments are std::string, std::int64_t or Bytes");
  }
}

template <class P>
bool take_one(const CommandEnv& env, const CommandCall& call, const CommandRow& row, std::size_t key_at, Stored<P>& out,
              CommandReply& refusal) {
  if constexpr (is_state<P>) {
    if (env.state == nullptr) {
      refusal = CommandReply::reject(state_not_managed_text(row.name));
      return false;
    }
    out = env.state;
    return true;
  } else if constexpr (is_app<P>) {
    if (env.app == nullptr) {
      refusal = CommandReply::reject(std::string("no application handle for command `").append(row.name).append("`"));
      return false;
    }
    out = env.app;
    return true;
  } else {
    const std::string_view key = row.keys[key_at];
    const auto* object = std::get_if<nlohmann::json>(&call.args);
    if (object == nullptr) {
      refusal = CommandReply::reject(invalid_args_text(key, row.name, bytes_payload_reason(row.name, key)));
      return false;
    }
    if (object->is_discarded()) {
      refusal = CommandReply::reject(invalid_args_text(key, row.name, "the call's body is not valid JSON"));
      return false;
    }
    const auto found = object->is_object() ? object->find(std::string(key)) : object->end();
    if (found == object->end()) {
      refusal = CommandReply::reject(invalid_args_text(key, row.name, missing_key_reason(row.name, key)));
      return false;
    }
    auto value = take_value<Plain<P>>(*found);
    if (!value) {
      refusal = CommandReply::reject(invalid_args_text(key, row.name, value.error()));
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

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsExpected : std::false_type {};
template <class T>
struct IsExpected<std::expected<T, std::string>> : std::true_type {};

template <class T>
nlohmann::ordered_json result_json(const T& v) {
  if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
    return v;
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return nlohmann::ordered_json(v);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t>) {
    return nlohmann::ordered_json(v);
  } else if constexpr (std::is_same_v<T, Bytes>) {
    auto a = nlohmann::ordered_json::array();
    for (auto b : v) a.push_back(static_cast<unsigned>(b));
    return a;
  } else if constexpr (IsVector<T>::value) {
    auto a = nlohmann::ordered_json::array();
    for (const auto& e : v) a.push_back(result_json(e));
    return a;
  } else {
    return to_json(v);  // the record's own fixed-order form
  }
}

std::string compact(const nlohmann::ordered_json& j);

template <class T>
CommandReply render_value(T&& v) {
  using V = Plain<T>;
  if constexpr (std::is_same_v<V, RawBytes>) {
    return CommandReply::raw_bytes(std::move(v.bytes));
  } else {
    return CommandReply::json(compact(result_json(v)));
  }
}

template <class R, class Call>
CommandReply render(Call&& run_body) {
  if constexpr (std::is_void_v<R>) {
    run_body();
    return CommandReply::null();
  } else if constexpr (IsExpected<R>::value) {
    auto r = run_body();
    if (!r) return CommandReply::reject(std::move(r.error()));
    if constexpr (std::is_void_v<typename R::value_type>) {
      return CommandReply::null();
    } else {
      return render_value(std::move(*r));
    }
  } else {
    return render_value(run_body());
  }
}

template <auto Body>
CommandReply invoke(const CommandEnv& env, const CommandCall& call, const CommandRow& row) {
  using Sig = Signature<decltype(Body)>;
  using Params = typename Sig::params;
  return [&]<std::size_t... I>(std::index_sequence<I...>)->CommandReply {
    std::tuple<Stored<std::tuple_element_t<I, Params>>...> slots;
    CommandReply refusal;
    // In table order; the first argument that fails answers the call.
    const bool taken =
        (take_one<std::tuple_element_t<I, Params>>(env, call, row, key_index<Params, I>, std::get<I>(slots), refusal) &&
         ...);
    if (!taken) return refusal;
    if (row.lock == Lock::Yes) {
      if (auto open = require_unlocked(*env.state); !open) return CommandReply::reject(std::move(open.error()));
    }
    return render<typename Sig::result>(
        [&]() -> decltype(auto) { return Body(hand_over<std::tuple_element_t<I, Params>>(std::get<I>(slots))...); });
  }
  (std::make_index_sequence<std::tuple_size_v<Params>>{});
}

// Not constexpr: reaching it while the table is built stops the compilation, and the compiler's
// message shows this call with its reason.
inline void invalid_command_row(const char* /*reason*/) {}

template <auto Body>
consteval CommandRow make_row(std::string_view name, Lock lock, Run run, std::initializer_list<std::string_view> keys) {
  using Params = typename Signature<decltype(Body)>::params;
  constexpr auto all = std::make_index_sequence<std::tuple_size_v<Params>>{};
  if (keys.size() != count_keyed<Params>(all))
    invalid_command_row("the keys do not match the body's text/integer/bytes parameters");
  if (keys.size() > kMaxCommandKeys) invalid_command_row("too many keys for one command");
  if (lock == Lock::Yes && !takes_state<Params>(all))
    invalid_command_row("a command behind the lock must take AppState&");
  CommandRow row{name, lock, run, {}, keyed_kinds<Params>(all), keys.size(), takes_state<Params>(all), &invoke<Body>};
  std::size_t i = 0;
  for (auto k : keys) row.keys[i++] = k;
  return row;
}

}  // namespace command_detail

// A synchronous command: command<&body>("name", Lock::Yes, {"key1", "key2"}).
template <auto Body>
consteval CommandRow command(std::string_view name, Lock lock, std::initializer_list<std::string_view> keys = {}) {
  return command_detail::make_row<Body>(name, lock, Run::Sync, keys);
}

// A network command: runs as a task, never behind the lock.
template <auto Body>
consteval CommandRow network_command(std::string_view name, std::initializer_list<std::string_view> keys = {}) {
  return command_detail::make_row<Body>(name, Lock::No, Run::Task, keys);
}

}  // namespace vtn
