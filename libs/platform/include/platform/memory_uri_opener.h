// An opener that records what it was asked to open, for tests.
#pragma once

#include <optional>
#include <vector>

#include "platform/uri_opener.h"

namespace vtn::platform {

class MemoryUriOpener final : public UriOpener {
 public:
  std::vector<std::string> opened;
  // When set, open_uri fails with this text and records nothing.
  std::optional<std::string> failure;

  std::expected<void, std::string> open_uri(std::string_view uri) override;
};

}  // namespace vtn::platform
