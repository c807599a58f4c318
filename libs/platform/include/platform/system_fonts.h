// Finding a font file among the fonts the system has installed.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vtn::platform {

// Looks through fontconfig's list of installed fonts. Each lookup reads fontconfig's configuration
// afresh (from its cache, so it is quick), which also sees fonts installed while the program runs.
class FontconfigFonts {
 public:
  // The system's configuration; a test names a configuration file of its own.
  FontconfigFonts() = default;
  explicit FontconfigFonts(std::filesystem::path config_file) : config_file_(std::move(config_file)) {}

  // The installed font file whose file name is exactly `file_name` (the first in path order when
  // several folders hold one), or nothing when none has that name. An error only when fontconfig
  // cannot load its configuration.
  std::expected<std::optional<std::filesystem::path>, std::string> find_file(std::string_view file_name) const;

 private:
  std::filesystem::path config_file_;
};

}  // namespace vtn::platform
