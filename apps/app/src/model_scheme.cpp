#include "model_scheme.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "command.h"
#include "core-text/ascii.h"
#include "core-text/utf8.h"
#include "path_parts.h"

namespace vtn {
namespace {

constexpr std::string_view kModelsFolder = "models";

// The path below the models folder, or nothing when the decoded text could reach outside it. A
// drive ("C:") would be an odd folder name here, but no model path the interface asks for has one.
std::optional<std::filesystem::path> contained(std::string_view decoded) {
  if (decoded.find('\0') != std::string_view::npos) return std::nullopt;
  const PathParts parts = split_path(decoded);
  if (parts.rooted || parts.drive || parts.names.empty()) return std::nullopt;  // empty: the folder itself
  std::filesystem::path relative;
  for (const std::string_view name : parts.names) {
    if (name == "..") return std::nullopt;
    relative /= std::string(name);
  }
  return relative;
}

}  // namespace

std::string percent_decode(std::string_view text) { return utf8_lossy(percent_decode_bytes(text)); }

ModelFileAnswer serve_model_file(const AppHandle& app, std::string_view request_path) {
  while (!request_path.empty() && request_path.front() == '/') request_path.remove_prefix(1);
  const std::string decoded = percent_decode(request_path);
  if (!app.app_data_dir) return {};
  const auto relative = contained(decoded);
  if (!relative) return {};

  std::filesystem::path file = *app.app_data_dir / kModelsFolder / *relative;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(file.c_str(), R_OK) != 0) return {};
  const bool json = decoded.ends_with(".json");
  return {200, json ? "application/json" : "application/octet-stream", std::move(file)};
}

}  // namespace vtn
