// Restarting the running program.
#pragma once

#include <expected>
#include <filesystem>

#include "updater/error.h"

namespace vtn::updater {

// The path of the running program's file, from /proc/self/exe (without the " (deleted)" the kernel adds
// once the file was replaced): what UpdaterSettings::installed_program should be, read at start-up.
std::expected<std::filesystem::path, UpdateError> running_program_path();

// Replaces the process with a new run of the program file at running_program_path(), with the
// arguments it was started with (/proc/self/cmdline) and the same environment. Every descriptor but
// 0, 1 and 2 is closed on exec.
//
// It runs the file now at that path: after install_program replaced it, that is the new program (an
// exec of /proc/self/exe itself would start the replaced, deleted file again).
//
// Returns only when exec failed (RestartFailed).
std::expected<void, UpdateError> restart_program();

}  // namespace vtn::updater
