#include "command_result.h"

namespace vtn::command_detail {

std::string compact(const nlohmann::ordered_json& j) {
  // Invalid UTF-8 in a result (a path from the file system) is replaced rather than thrown on.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vtn::command_detail
