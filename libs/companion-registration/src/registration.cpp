/*
 * Builds the manifest text that names the host program and the one extension allowed to reach it,
 * then writes the same text to several folders. The start-up step picks an id and hands it to the
 * registration, which finds the host, builds the text once and passes it to a shared writer.
 * Nothing is kept between calls, so repeating a registration simply replaces the files. Errors
 * travel as plain text up to the caller.
 */
#include "companion-registration/registration.h"

#include <unistd.h>

#include <system_error>

#include <nlohmann/json.hpp>

#include "core-result/pass_on.h"
#include "core-text/utf8.h"

namespace vtn::companion {
namespace fs = std::filesystem;
namespace {

constexpr mode_t kFolderMode = 0700;
// Browsers read the manifest; it holds no secret.
constexpr mode_t kManifestMode = 0644;

// The span points into the caller's characters without copying, so they must outlive its use.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The folder has to exist before the file can go into it, so a failed creation returns early. Both
// failures are reduced to their message text.
std::expected<void, std::string> write_manifest(platform::Files& files, const fs::path& folder,
                                                std::string_view manifest) {
  if (auto r = files.create_directories(folder, kFolderMode); !r) return std::unexpected(r.error().message);
  if (auto r = files.write_file_atomic(folder / kManifestFileName, bytes_of(manifest), kManifestMode); !r) {
    return std::unexpected(r.error().message);
  }
  return {};
}

}  // namespace

std::string native_host_manifest(std::string_view extension_id, const fs::path& host_program) {
  // The JSON object keeps its keys sorted, so the order written here does not reach the output.
  // The inner braces around the origin make it a list of one.
  const nlohmann::json manifest{
      {"name", kHostName},
      {"description", "Veltrane native messaging host (companion trust anchor)"},
      {"path", host_program.string()},
      {"type", "stdio"},
      {"allowed_origins", {"chrome-extension://" + std::string(extension_id) + "/"}},
  };
  // A Linux path may hold bytes that are not UTF-8. With the replace handler they become U+FFFD,
  // where the default handler would throw.
  return manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<void, std::string> write_native_host_key(platform::Files& files, const fs::path& browser_folder,
                                                       std::string_view manifest) {
  return write_manifest(files, browser_folder / "NativeMessagingHosts", manifest);
}

std::vector<fs::path> host_program_candidates(const std::optional<fs::path>& running_program,
                                              const std::optional<fs::path>& install_dir) {
  std::vector<fs::path> out;
  // A bare name such as "app" has no parent and adds no candidate; "/opt/x/app" adds
  // "/opt/x/orvanta-host".
  if (running_program && running_program->has_parent_path()) {
    out.push_back(running_program->parent_path() / kHostProgramName);
  }
  if (install_dir) out.push_back(*install_dir / kHostProgramName);
  return out;
}

std::vector<fs::path> default_host_program_candidates() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  std::optional<fs::path> running;
  // If the link cannot be read, only the install folder remains as a candidate.
  if (!ec) running = self;
  return host_program_candidates(running, fs::path(VTN_HOST_INSTALL_DIR));
}

std::expected<fs::path, std::string> find_host_program(const std::vector<fs::path>& candidates) {
  for (const auto& c : candidates) {
    std::error_code ec;
    // With an error code passed in, a missing path gives false instead of throwing. Links are
    // followed, so a link to a regular file is accepted.
    if (!fs::is_regular_file(c, ec)) continue;
    const fs::path canonical = fs::canonical(c, ec);
    // A path that cannot be resolved is passed over, and the search goes on with the next
    // candidate.
    if (!ec) return canonical;
  }
  return std::unexpected(
      "the companion host program orvanta-host was not found next to the app or in its install folder \u2014 "
      "build it with: cmake --build build --target orvanta-host");
}

// The id and the host are checked before the first write, so either failure leaves the disk
// untouched. Later failures do not undo earlier writes: without a configuration folder, the
// application's own manifest has already been written.
std::expected<std::string, std::string> register_companion_host(platform::Files& files, std::string_view extension_id,
                                                                const RegistrationPlaces& places) {
  const std::string_view id = trim_white_space(extension_id);
  if (id.empty()) return std::unexpected(std::string(kEmptyIdText));
  auto host = find_host_program(places.host_candidates);
  if (!host) return pass_on(host);
  if (!places.app_data_dir) return pass_on(places.app_data_dir);
  const std::string manifest = native_host_manifest(id, *host);
  if (auto r = write_manifest(files, *places.app_data_dir, manifest); !r) return pass_on(r);
  if (!places.config_dir) return pass_on(places.config_dir);
  if (auto r = write_native_host_key(files, *places.config_dir / kRequiredBrowserFolder, manifest); !r) {
    return pass_on(r);
  }
  for (const auto folder : kOptionalBrowserFolders) {
    (void)write_native_host_key(files, *places.config_dir / folder, manifest);  // only the required one counts
  }
  return "Companion registered. Host: " + host->string();
}

std::optional<std::string> auto_register_companion(platform::Files& files, std::string_view built_in_id,
                                                   const RegistrationPlaces& places) {
  // An owned copy, because the replacement id below comes from a local buffer that ends with its
  // block.
  std::string id(trim_white_space(built_in_id));
  if (id.empty() && places.app_data_dir) {
    if (auto bytes = files.read_file(*places.app_data_dir / kExtensionIdFileName)) {
      const std::string text(bytes->begin(), bytes->end());
      // Text that is not valid UTF-8 counts as no id, just like an unreadable file.
      if (is_valid_utf8(text)) id = std::string(trim_white_space(text));
    }
  }
  if (id.empty()) return std::nullopt;
  auto result = register_companion_host(files, id, places);
  return result ? "[companion] " + *result : "[companion] auto-register skipped: " + result.error();
}

}  // namespace vtn::companion
