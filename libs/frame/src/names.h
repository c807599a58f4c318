// Which names a program may register. Pure.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vtn::frame {

// A lower-case letter, then lower-case letters, digits, "+", "-" or "."; not one the frame or the web uses.
std::expected<void, std::string> check_scheme_name(std::string_view scheme);

// Non-empty, printable ASCII without "/", "?", "#", "%" or spaces: the name must reach us unchanged in a URL path.
std::expected<void, std::string> check_command_name(std::string_view name);

}  // namespace vtn::frame
