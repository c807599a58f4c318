#include "model_scheme.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "command.h"
#include "core-fetch/percent.h"
#include "core-fetch/text.h"

namespace vtn {
namespace {

constexpr std::string_view kModelsFolder = "models";

bool is_separator(char c) { return c == '/' || c == '\\'; }

// "C:" at the start names a drive elsewhere; here it would be an odd folder name, and no model
// path the interface asks for has one.
bool has_drive_prefix(std::string_view path) {
  return path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
         path[1] == ':';
}

// The path below the models folder, or nothing when the decoded text could reach outside it.
std::optional<std::filesystem::path> contained(std::string_view decoded) {
  if (decoded.find('\0') != std::string_view::npos) return std::nullopt;
  if (decoded.empty() || is_separator(decoded.front()) || has_drive_prefix(decoded)) return std::nullopt;
  std::filesystem::path relative;
  std::size_t start = 0;
  while (start <= decoded.size()) {
    std::size_t end = start;
    while (end < decoded.size() && !is_separator(decoded[end])) ++end;
    const std::string_view part = decoded.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") relative /= std::string(part);
    start = end + 1;
  }
  if (relative.empty()) return std::nullopt;  // the models folder itself
  return relative;
}

}  // namespace

std::string percent_decode(std::string_view text) { return fetch::utf8_lossy(fetch::percent_decode(text)); }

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
