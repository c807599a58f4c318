// What a vault file holds, read before any key is at hand: whether it holds sealed values at all.
#pragma once

#include <expected>
#include <string_view>

#include "core-store/store_error.h"

namespace vtn {

// True when the vault file at `path` holds a sealed value of any kind: a data point, a form version or a
// document. Reads without a key and never creates or changes the file. A missing file, an empty one, a
// vault of profiles alone, a folder and a file that is no database hold none. A vault that cannot be read
// (no access, locked past the busy wait) is an error: what it holds cannot be told.
std::expected<bool, StoreError> vault_holds_sealed_values(std::string_view path);

}  // namespace vtn
