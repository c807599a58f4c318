// One row of the command table: a name, whether the app must be unlocked, how it runs, the JSON
// keys of its arguments, and the body. The argument kinds come from the body's own parameter
// types (command_args_bind.h), so a row cannot disagree with its body; the body's result becomes
// the answer as command_result.h says.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

#include "app_lock.h"
#include "app_state.h"
#include "command.h"
#include "command_args_bind.h"
#include "command_result.h"

namespace vtn {

// Yes: refused with the locked text while the app is locked, after the arguments were taken and
// before the body runs.
enum class Lock : bool { No, Yes };
// Task: runs through CommandEnv::spawn_task (network commands); Sync: on the caller's thread.
enum class Run : std::uint8_t { Sync, Task };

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

// The JSON key of the body's parameter I; none for AppState& and AppHandle&.
template <class Params, std::size_t I>
constexpr std::string_view key_of(const CommandRow& row) {
  if constexpr (is_keyed<std::tuple_element_t<I, Params>>) {
    return row.keys[key_index<Params, I>];
  } else {
    return {};
  }
}

// What the body holds for the body's parameter I; none for AppState& and AppHandle&.
template <class Params, std::size_t I>
PickedArg* arg_of(PickedArgs& picked) {
  if constexpr (is_keyed<std::tuple_element_t<I, Params>>) {
    return &picked.args[key_index<Params, I>];
  } else {
    return nullptr;
  }
}

template <auto Body>
CommandReply invoke(const CommandEnv& env, const CommandCall& call, const CommandRow& row) {
  using Sig = Signature<decltype(Body)>;
  using Params = typename Sig::params;
  return [&]<std::size_t... I>(std::index_sequence<I...>)->CommandReply {
    // One pass over the body for every key of the row; the other keys' values are never built.
    PickedArgs picked =
        pick_args(call, std::span(row.keys).first(row.key_count), std::span(row.kinds).first(row.key_count));
    std::tuple<Stored<std::tuple_element_t<I, Params>>...> slots;
    CommandReply refusal;
    // In table order; the first argument that fails answers the call.
    const bool taken = (take_one<std::tuple_element_t<I, Params>>(env, picked, row.name, key_of<Params, I>(row),
                                                                  arg_of<Params, I>(picked), std::get<I>(slots),
                                                                  refusal) &&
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
  constexpr auto kinds = keyed_kinds<Params, kMaxCommandKeys>(all);
  CommandRow row{name, lock, run, {}, kinds, keys.size(), takes_state<Params>(all), &invoke<Body>};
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

// A command whose work can take long enough to hold the window (a large document): runs as a task.
template <auto Body>
consteval CommandRow task_command(std::string_view name, Lock lock, std::initializer_list<std::string_view> keys = {}) {
  return command_detail::make_row<Body>(name, lock, Run::Task, keys);
}

}  // namespace vtn
