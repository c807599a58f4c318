/*
 * Hands an address to the desktop's default handler through GIO and turns a failure into a
 * message.
 */
#include "platform/uri_opener.h"

#include <gio/gio.h>

namespace vtn::platform {

std::expected<void, std::string> GioUriOpener::open_uri(std::string_view uri) {
  if (uri.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string("cannot open the address: it holds a NUL character"));
  }
  // A view need not end in a NUL, but the C call reads up to one, hence the copy.
  const std::string text(uri);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) return {};
  std::string message = "cannot open the address: ";
  message += error != nullptr ? error->message : "no handler";
  g_clear_error(&error);
  return std::unexpected(message);
}

}  // namespace vtn::platform
