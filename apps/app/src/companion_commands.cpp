#include "companion_commands.h"

#include "companion-registration/registration.h"
#include "platform/files.h"

namespace vtn {
namespace {

companion::RegistrationPlaces places_of(const AppHandle& app) {
  return {app.app_data_dir, app.config_dir, companion::default_host_program_candidates()};
}

}  // namespace

std::expected<std::string, std::string> register_companion(AppHandle& app, const std::string& extension_id) {
  platform::LinuxFiles files;
  return companion::register_companion_host(files, extension_id, places_of(app));
}

std::optional<std::string> auto_register_companion(const AppHandle& app, std::string_view built_in_id) {
  platform::LinuxFiles files;
  return companion::auto_register_companion(files, built_in_id, places_of(app));
}

}  // namespace vtn
