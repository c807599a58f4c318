// Telling the Chromium-family browsers where the companion host is: the native-messaging manifest in the
// application-data folder, and a copy in each browser's NativeMessagingHosts folder, which is where the
// browsers look on Linux. The desktop program's command and its start-up step call these.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vtn::companion {

inline constexpr std::string_view kHostName = "com.orvanta.host";
inline constexpr std::string_view kManifestFileName = "com.orvanta.host.json";
inline constexpr std::string_view kHostProgramName = "orvanta-host";
inline constexpr std::string_view kExtensionIdFileName = "companion-extension-id.txt";
inline constexpr std::string_view kEmptyIdText = "Enter your extension id (from chrome://extensions).";

// Browser folders under the user's configuration folder, in the order they are written. Only the first
// one's failure fails a registration.
inline constexpr std::string_view kRequiredBrowserFolder = "google-chrome";
inline constexpr std::string_view kOptionalBrowserFolders[] = {"microsoft-edge", "chromium"};

// The manifest: pretty JSON, two-space indentation, keys in byte order, no line break at the end.
std::string native_host_manifest(std::string_view extension_id, const std::filesystem::path& host_program);

// Writes the manifest into `browser_folder`/NativeMessagingHosts (made when missing), replacing an earlier one.
std::expected<void, std::string> write_native_host_key(platform::Files& files,
                                                       const std::filesystem::path& browser_folder,
                                                       std::string_view manifest);

// Where the host program may be, in order: next to the running program, in the install's lib folder.
// Missing inputs are left out. No build folder: a program must not take a host from wherever it was built.
std::vector<std::filesystem::path> host_program_candidates(const std::optional<std::filesystem::path>& running_program,
                                                           const std::optional<std::filesystem::path>& install_dir);
// The same with this process's program (/proc/self/exe) and the install folder of this build.
std::vector<std::filesystem::path> default_host_program_candidates();

// The first candidate that is a regular file, as an absolute canonical path; otherwise the text that says
// so and names the command that builds it.
std::expected<std::filesystem::path, std::string> find_host_program(
    const std::vector<std::filesystem::path>& candidates);

struct RegistrationPlaces {
  std::expected<std::filesystem::path, std::string> app_data_dir;  // always the app's own, whatever VTN_DATA_DIR says
  std::expected<std::filesystem::path, std::string> config_dir;
  std::vector<std::filesystem::path> host_candidates;
};

// Trims the id, finds the host, writes the manifest to the application-data folder (made when missing), then
// to the browsers' folders. "Companion registered. Host: {path}", or the first failure's text.
std::expected<std::string, std::string> register_companion_host(platform::Files& files, std::string_view extension_id,
                                                                const RegistrationPlaces& places);

// The start-up step: the built-in id, or when that is empty the id in companion-extension-id.txt of the
// application-data folder. Nothing when there is no id; otherwise the line for stderr,
// "[companion] {text}" or "[companion] auto-register skipped: {error}", without the line break.
std::optional<std::string> auto_register_companion(platform::Files& files, std::string_view built_in_id,
                                                   const RegistrationPlaces& places);

}  // namespace vtn::companion
