// Turning an ipc:// request into a CommandCall, or into the answer that refuses it. Pure.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/command.h"

namespace vtn::frame {

struct CallRequest {
  std::string_view method;
  std::string_view uri;
  std::optional<std::string_view> content_type;
  std::vector<std::uint8_t> body;  // moved into the call
  // Why the body could not be read, when it could not (it is then empty).
  std::string body_error{};
};

// The command call, or the reply that refuses a malformed request (always a 4xx with a JSON string text).
// With check_json_body false, a body that is not one JSON object is handed on as it came, and one that
// could not be read is handed on as unreadable (with the check: refused with 413).
std::expected<CommandCall, Reply> parse_call(CallRequest request, bool check_json_body = true);

// The command named by "ipc://localhost/<name>[?query]", percent-decoded.
std::expected<std::string, std::string> command_name_of(std::string_view uri);

// The path of an absolute address, as written: "x://host/a%20b?q" gives "/a%20b"; none gives "".
std::string uri_path(std::string_view uri);

// True for "application/octet-stream" with any parameters and in any letter case.
bool is_raw_content_type(std::string_view content_type);

}  // namespace vtn::frame
