// Failure messages name the error kind ("KeyMismatch") instead of showing its byte.
#pragma once

#include <ostream>

#include "updater/error.h"

namespace vtn::updater {

inline void PrintTo(UpdateErrc code, std::ostream* out) { *out << debug_name(code); }

}  // namespace vtn::updater
