// Kept only until the saved-form and signing bodies call vtn::now_unix_secs (app-shared/clock.h)
// directly; then this file goes away.
#pragma once

#include "app-shared/clock.h"

namespace vtn::interim {

inline std::int64_t now_unix_secs() { return vtn::now_unix_secs(); }

}  // namespace vtn::interim
