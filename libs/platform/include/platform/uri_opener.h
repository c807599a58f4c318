// Opening a web address in the user's default browser.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vtn::platform {

class UriOpener {
 public:
  virtual ~UriOpener() = default;
  // Hands `uri` to the default handler of its scheme. Which schemes may be opened is the caller's rule.
  virtual std::expected<void, std::string> open_uri(std::string_view uri) = 0;
};

// GIO's default-handler lookup (g_app_info_launch_default_for_uri); the handler is started
// directly, never through a shell.
class GioUriOpener final : public UriOpener {
 public:
  std::expected<void, std::string> open_uri(std::string_view uri) override;
};

}  // namespace vtn::platform
