// For tests that talk to a real Secret Service: they run only when CTest starts them inside the private
// bus and throw-away keyring of with-test-keyring.sh, which sets the marker variable to "1".
#pragma once

#include <cstdlib>
#include <string_view>

namespace vtn::platform {

inline bool in_keyring_setting(const char* marker) {
  const char* v = std::getenv(marker);
  return v != nullptr && std::string_view(v) == "1";
}

}  // namespace vtn::platform

#define REQUIRE_SETTING(marker)                        \
  if (!::vtn::platform::in_keyring_setting(marker)) \
  GTEST_SKIP() << "runs only as CTest starts it (" marker "=1)"
