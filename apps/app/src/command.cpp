/*
 * Builds replies and calls in the one shape each kind allows, leaving the unused member of a reply
 * empty.
 */
#include "command.h"

#include <utility>

namespace vtn {

CommandReply CommandReply::json(std::string compact_json) {
  return CommandReply{Kind::Json, std::move(compact_json), {}};
}

CommandReply CommandReply::raw_bytes(Bytes body) { return CommandReply{Kind::Raw, {}, std::move(body)}; }

CommandReply CommandReply::reject(std::string error_text) {
  return CommandReply{Kind::Reject, std::move(error_text), {}};
}

CommandCall make_command_call(std::string name, Bytes body, bool is_raw_bytes, std::string unreadable) {
  // Tested first, so a reason wins over the raw flag and the body is dropped.
  if (!unreadable.empty()) return CommandCall{std::move(name), JsonBody{{}, std::move(unreadable)}};
  if (is_raw_bytes) return CommandCall{std::move(name), std::move(body)};
  // Empty text is not valid JSON, so an empty object stands in for a call without arguments.
  if (body.empty()) return CommandCall{std::move(name), nlohmann::json::object()};
  return CommandCall{std::move(name), JsonBody{std::move(body), {}}};
}

std::string command_not_found_text(std::string_view name) {
  return std::string("Command ").append(name).append(" not found");
}

}  // namespace vtn
