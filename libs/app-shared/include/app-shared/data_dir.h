// The data directory: the folder of vault.db, the key files, app-lock.json and app-session.flag.
// The desktop program and orvanta-host find it by the same rule.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/folders.h"

namespace vtn {

// The variable that moves the data directory (tests, portable set-ups).
inline constexpr std::string_view kDataDirVariable = "VTN_DATA_DIR";

// The value of VTN_DATA_DIR when the variable is present, used unchanged (not trimmed, checked or
// made absolute); otherwise the application-data folder, or its lookup error.
std::expected<std::filesystem::path, std::string> resolve_data_dir(const std::optional<std::string>& vtn_data_dir,
                                                                   const platform::Folders& folders);

// The same rule for the host, which carries on without an application-data folder:
// then "./com.orvanta.app". The host never creates the folder.
std::filesystem::path host_data_dir(const std::optional<std::string>& vtn_data_dir, const platform::Folders& folders);

// Creates the data directory and its missing parents, each with mode 0700; an existing folder is
// left as it is. A file in the way, or missing rights, give the error text.
std::expected<void, std::string> create_data_dir(platform::Files& files, const std::filesystem::path& data_dir);

}  // namespace vtn
