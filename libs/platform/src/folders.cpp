/*
 * Works out where application data, configuration, the user's own folders and temporary files
 * belong. The answers come from two functions held by the object, one for environment variables
 * and one for user folders; the default constructor plugs in the process environment and GLib.
 * Only make_private_temp_dir creates anything, the other methods just name a path that may not
 * exist yet.
 */
#include "platform/folders.h"

#include <glib.h>
#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace vtn::platform {
namespace fs = std::filesystem;

UserDirLookup xdg_user_dirs() {
  return [](UserDir which) -> std::optional<fs::path> {
    GUserDirectory kind = G_USER_DIRECTORY_DESKTOP;
    switch (which) {
      case UserDir::Desktop: kind = G_USER_DIRECTORY_DESKTOP; break;
      case UserDir::Documents: kind = G_USER_DIRECTORY_DOCUMENTS; break;
      case UserDir::Download: kind = G_USER_DIRECTORY_DOWNLOAD; break;
    }
    const gchar* dir = g_get_user_special_dir(kind);
    // The string belongs to GLib and is not freed here; the returned path is a copy.
    if (dir == nullptr || *dir == '\0') return std::nullopt;
    return fs::path(dir);
  };
}

LinuxFolders::LinuxFolders() : LinuxFolders(process_environment(), xdg_user_dirs()) {}

LinuxFolders::LinuxFolders(EnvLookup env, UserDirLookup user_dirs)
    : env_(std::move(env)), user_dirs_(std::move(user_dirs)) {}

// Relative values count as unset, as the XDG base directory rules ask, so callers fall through to
// their next choice.
std::optional<fs::path> LinuxFolders::absolute_var(std::string_view name) const {
  std::optional<std::string> value = env_(name);
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return fs::path(*value);
}

// With XDG_DATA_HOME unset or "data" and HOME=/home/u, the answer is kAppIdentifier under
// /home/u/.local/share.
std::expected<fs::path, std::string> LinuxFolders::app_data_dir() const {
  if (auto xdg = absolute_var("XDG_DATA_HOME")) return *xdg / kAppIdentifier;
  if (auto home = absolute_var("HOME")) return *home / ".local" / "share" / kAppIdentifier;
  return std::unexpected(std::string("neither XDG_DATA_HOME nor HOME names an absolute folder"));
}

std::expected<fs::path, std::string> LinuxFolders::user_dir(UserDir which) const {
  // Named is enough: a folder not made yet is made by whoever writes into it.
  if (auto dir = user_dirs_(which)) return *dir;
  return std::unexpected(std::string("the desktop names no such user folder"));
}

// Gives the shared configuration root without kAppIdentifier, unlike app_data_dir.
std::expected<fs::path, std::string> LinuxFolders::config_dir() const {
  if (auto xdg = absolute_var("XDG_CONFIG_HOME")) return *xdg;
  if (auto home = absolute_var("HOME")) return *home / ".config";
  return std::unexpected(std::string("neither XDG_CONFIG_HOME nor HOME names an absolute folder"));
}

std::expected<fs::path, std::string> LinuxFolders::make_private_temp_dir() const {
  const fs::path base = absolute_var("TMPDIR").value_or(fs::path("/tmp"));
  // mkdtemp overwrites the six X's in place, so this must be a writable string, and it holds the
  // real path afterwards.
  std::string name = (base / "vtn-XXXXXX").string();
  // mkdtemp creates the folder with mode 0700 under a name nobody could have chosen first.
  if (::mkdtemp(name.data()) == nullptr) {
    return std::unexpected("cannot make a temporary folder in " + base.string() + ": " +
                           std::generic_category().message(errno));
  }
  return fs::path(name);
}

}  // namespace vtn::platform
