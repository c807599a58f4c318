// Where this build of the program looks for updates and which key they must verify against. Each program
// target links one definition: release_update_settings.cpp (the shipped program: the compiled-in https
// endpoint and public key) or probe_update_settings.cpp (the update test's copy of the program).
#pragma once

#include <expected>
#include <string>

#include "app-config/context.h"
#include "updater/updater.h"

namespace vtn {

std::expected<updater::UpdaterSettings, std::string> program_updater_settings(const Context& context);

}  // namespace vtn
