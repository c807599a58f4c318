#include "update_settings.h"

#include "updater_commands.h"

namespace vtn {

// https only: allow_loopback_http stays off in the shipped program.
std::expected<updater::UpdaterSettings, std::string> program_updater_settings(const Context& context) {
  if (context.updater.endpoints.empty()) return std::unexpected("no update endpoint is configured");
  return running_program_settings(std::string(context.updater.endpoints.front()),
                                  std::string(context.updater.public_key), std::string(context.identity.version));
}

}  // namespace vtn
