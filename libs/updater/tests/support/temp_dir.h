// A private temporary folder for one test, removed with everything in it.
#pragma once

#include "platform/scoped_temp_dir.h"

namespace vtn::updater::testing {

using TempDir = platform::ScopedTempDir;

}  // namespace vtn::updater::testing
