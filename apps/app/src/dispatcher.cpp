#include "dispatcher.h"

#include <exception>
#include <utility>

#include "command_table.h"

namespace vtn {

namespace {

// Answers the call; nothing thrown inside a body may leave it unanswered.
CommandReply run_row(const CommandEnv& env, const CommandCall& call, const CommandRow& row) {
  try {
    return row.invoke(env, call, row);
  } catch (...) {
    return CommandReply::reject(std::string("command ").append(row.name).append(" failed unexpectedly"));
  }
}

}  // namespace

const CommandRow* find_command(std::span<const CommandRow> table, std::string_view name) {
  for (const auto& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

bool dispatch_with(std::span<const CommandRow> table, const CommandEnv& env, CommandCall call, Responder respond) {
  const CommandRow* row = find_command(table, call.name);
  if (row == nullptr) return false;
  if (row->run == Run::Task && env.spawn_task) {
    env.spawn_task(
        [env, row, call = std::move(call), respond = std::move(respond)] { respond(run_row(env, call, *row)); });
    return true;
  }
  respond(run_row(env, call, *row));
  return true;
}

bool is_command(std::string_view name) { return find_command(command_table(), name) != nullptr; }

bool dispatch_command(const CommandEnv& env, CommandCall call, Responder respond) {
  return dispatch_with(command_table(), env, std::move(call), std::move(respond));
}

}  // namespace vtn
