// The update test's copy of the program: the same program, but it asks the test's own update server on
// 127.0.0.1 (plain http) and trusts the key pair the test made. Never part of the shipped program.
#include "platform/environment.h"
#include "update_settings.h"
#include "updater_commands.h"

namespace vtn {

inline constexpr std::string_view kTestEndpointVariable = "VTN_UPDATE_TEST_ENDPOINT";
inline constexpr std::string_view kTestPublicKeyVariable = "VTN_UPDATE_TEST_PUBLIC_KEY";

std::expected<updater::UpdaterSettings, std::string> program_updater_settings(const Context& context) {
  auto endpoint = platform::env_var(kTestEndpointVariable);
  auto public_key = platform::env_var(kTestPublicKeyVariable);
  if (!endpoint || !public_key) {
    return std::unexpected("the update test build needs " + std::string(kTestEndpointVariable) + " and " +
                           std::string(kTestPublicKeyVariable));
  }
  auto settings =
      running_program_settings(std::move(*endpoint), std::move(*public_key), std::string(context.identity.version));
  if (settings) settings->allow_loopback_http = true;
  return settings;
}

}  // namespace vtn
