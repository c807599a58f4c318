// Replacing the installed program with a verified new one.
#pragma once

#include <expected>
#include <filesystem>

#include "core-crypto/bytes.h"
#include "updater/error.h"
#include "updater/minisign.h"

namespace vtn::updater {

// Verifies `artifact` against `key` and `signature` first and checks it is an ELF program; only then
// writes it to a temporary file in the program's folder (mode 0755), syncs it and renames it over
// `program` (a symbolic link is followed: its target is replaced), then syncs the folder.
// On any error `program` is untouched and no temporary file is left behind.
std::expected<void, UpdateError> install_program(const std::filesystem::path& program, ByteView artifact,
                                                 const MinisignPublicKey& key, const MinisignSignature& signature);

}  // namespace vtn::updater
