/*
 * Reads environment variables as owned strings, telling an unset variable (no value) from one that
 * is set but empty.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace vtn::platform {

std::optional<std::string> env_var(std::string_view name) {
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

EnvLookup process_environment() {
  return [](std::string_view name) { return env_var(name); };
}

}  // namespace vtn::platform
