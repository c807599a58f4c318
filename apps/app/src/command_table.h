// Every command the backend answers.
#pragma once

#include <span>

#include "command_row.h"

namespace vtn {

std::span<const CommandRow> command_table();

}  // namespace vtn
