// Reading the process environment, and a seam to hand code another one in tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vtn::platform {

// The value of one environment variable; nothing when it is not set.
// An empty value counts as set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The variable `name` of this process.
std::optional<std::string> env_var(std::string_view name);

// An EnvLookup over this process's environment.
EnvLookup process_environment();

}  // namespace vtn::platform
