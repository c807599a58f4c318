/*
 * Records URIs in call order, or returns the preset failure instead.
 */
#include "platform/memory_uri_opener.h"

namespace vtn::platform {

std::expected<void, std::string> MemoryUriOpener::open_uri(std::string_view uri) {
  if (failure) return std::unexpected(*failure);
  opened.emplace_back(uri);
  return {};
}

}  // namespace vtn::platform
