#include "native-host/reply.h"

namespace vtn::host {

std::string reply_text(const Json& reply) noexcept {
  try {
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (...) {
    // Only an allocation failure gets here; the reply it could not write is replaced by a short one.
    return R"({"error":"reply could not be written","ok":false})";
  }
}

Json error_reply(std::string_view text) {
  return Json{{"ok", false}, {"error", std::string(text)}};
}

Json ok_reply() { return Json{{"ok", true}}; }

}  // namespace vtn::host
