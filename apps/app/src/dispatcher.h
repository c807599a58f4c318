// Finding a call's row and running it; dispatch_command (command.h) uses the program's table.
#pragma once

#include <span>
#include <string_view>

#include "command.h"
#include "command_row.h"

namespace vtn {

// The row named exactly `name` (byte for byte, case-sensitive), or null.
const CommandRow* find_command(std::span<const CommandRow> table, std::string_view name);

// dispatch_command over another table (tests drive the argument rules through their own rows).
bool dispatch_with(std::span<const CommandRow> table, const CommandEnv& env, CommandCall call, Responder respond);

}  // namespace vtn
