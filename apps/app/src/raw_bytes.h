// A command result answered as the raw response body instead of JSON.
#pragma once

#include "core-crypto/bytes.h"

namespace vtn {

struct RawBytes {
  Bytes bytes;
};

}  // namespace vtn
