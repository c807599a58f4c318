// Where things live on this machine: the application-data folder, the user's folders,
// the configuration folder and private temporary folders.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace vtn::platform {

// The application identifier; the application-data folder is named after it.
inline constexpr std::string_view kAppIdentifier = "com.orvanta.app";

enum class UserDir : std::uint8_t { Desktop, Documents, Download };

class Folders {
 public:
  virtual ~Folders() = default;

  // $XDG_DATA_HOME/com.orvanta.app, else $HOME/.local/share/com.orvanta.app; an error when
  // neither variable holds an absolute path. Nothing is created.
  virtual std::expected<std::filesystem::path, std::string> app_data_dir() const = 0;

  // The user's folder of that kind as the desktop names it (XDG user-dirs, which name $HOME/Desktop when
  // nothing is configured for the Desktop), whether or not it exists yet; an error when none is named.
  virtual std::expected<std::filesystem::path, std::string> user_dir(UserDir which) const = 0;

  // $XDG_CONFIG_HOME, else $HOME/.config (browsers keep their NativeMessagingHosts there).
  virtual std::expected<std::filesystem::path, std::string> config_dir() const = 0;

  // A new, empty folder that only this user can enter (0700), under $TMPDIR or /tmp.
  // The caller removes it when done.
  virtual std::expected<std::filesystem::path, std::string> make_private_temp_dir() const = 0;
};

// The user's folder of one kind as the desktop configures it; nothing when it is not configured.
using UserDirLookup = std::function<std::optional<std::filesystem::path>(UserDir which)>;

// The XDG user-dirs lookup (g_get_user_special_dir).
UserDirLookup xdg_user_dirs();

// Folders from an environment and a user-dirs lookup; by default this process's.
// Values of XDG_DATA_HOME, XDG_CONFIG_HOME, HOME and TMPDIR that are empty or not absolute
// are ignored, as the XDG base-directory rules ask.
class LinuxFolders final : public Folders {
 public:
  LinuxFolders();
  LinuxFolders(EnvLookup env, UserDirLookup user_dirs);

  std::expected<std::filesystem::path, std::string> app_data_dir() const override;
  std::expected<std::filesystem::path, std::string> user_dir(UserDir which) const override;
  std::expected<std::filesystem::path, std::string> config_dir() const override;
  std::expected<std::filesystem::path, std::string> make_private_temp_dir() const override;

 private:
  std::optional<std::filesystem::path> absolute_var(std::string_view name) const;

  EnvLookup env_;
  UserDirLookup user_dirs_;
};

}  // namespace vtn::platform
