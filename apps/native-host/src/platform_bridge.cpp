#include "platform_bridge.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "file_io.h"

namespace vtn::host::platform {
namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// An XDG base folder: the variable when it holds an absolute path, else $HOME joined with the default.
std::optional<std::string> xdg_dir(const char* var, const char* home_default) {
  if (auto v = env(var); v && !v->empty() && v->front() == '/') return v;
  if (auto home = env("HOME"); home && !home->empty()) return *home + "/" + home_default;
  return std::nullopt;
}

}  // namespace

std::string data_dir() {
  if (auto v = env("VTN_DATA_DIR")) return *v;
  if (auto base = xdg_dir("XDG_DATA_HOME", ".local/share")) return *base + "/com.orvanta.app";
  return "./com.orvanta.app";
}

std::optional<Key32> stored_vault_key(const std::string& data_dir) {
  const auto bytes = read_small_file(data_dir + "/vault.key", 64);
  if (!bytes || bytes->size() != 32) return std::nullopt;
  Key32 key{};
  std::memcpy(key.data(), bytes->data(), key.size());
  return key;
}

std::int64_t now_unix_secs() {
  const auto secs =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return secs < 0 ? 0 : static_cast<std::int64_t>(secs);
}

std::optional<std::string> user_config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

std::string temp_parent() {
  if (auto v = env("TMPDIR"); v && !v->empty()) return *v;
  return "/tmp";
}

}  // namespace vtn::host::platform
