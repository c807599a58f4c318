// Telling the browsers where the companion host is: on request, and once at start-up.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "command.h"

namespace vtn {

// "Companion registered. Host: {path}", or the first failure's text.
std::expected<std::string, std::string> register_companion(AppHandle& app, const std::string& extension_id);

// The start-up attempt with the built-in extension id; the line to print on stderr, if any.
std::optional<std::string> auto_register_companion(const AppHandle& app, std::string_view built_in_id);

}  // namespace vtn
