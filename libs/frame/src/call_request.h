// Turning an ipc:// request into a CommandCall, or into the answer that refuses it. Pure.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "frame/command.h"

namespace vtn::frame {

struct CallRequest {
  std::string_view method;
  std::string_view uri;
  std::optional<std::string_view> content_type;
  std::span<const std::uint8_t> body;
};

// The command call, or the reply that refuses a malformed request (always a 4xx with a JSON string text).
// With check_json_body false, a body that is not one JSON object is handed on as it came.
std::expected<CommandCall, Reply> parse_call(const CallRequest& request, bool check_json_body = true);

// The command named by "ipc://localhost/<name>[?query]", percent-decoded.
std::expected<std::string, std::string> command_name_of(std::string_view uri);

// The path of an absolute address, as written: "x://host/a%20b?q" gives "/a%20b"; none gives "".
std::string uri_path(std::string_view uri);

// True for "application/octet-stream" with any parameters and in any letter case.
bool is_raw_content_type(std::string_view content_type);

}  // namespace vtn::frame
