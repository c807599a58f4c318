// Folders with fixed answers, for tests.
#pragma once

#include <optional>

#include "platform/folders.h"

namespace vtn::platform {

class MemoryFolders final : public Folders {
 public:
  using Answer = std::expected<std::filesystem::path, std::string>;

  Answer app_data = std::unexpected(std::string("no application-data folder"));
  Answer desktop = std::unexpected(std::string("no desktop folder"));
  Answer documents = std::unexpected(std::string("no documents folder"));
  Answer download = std::unexpected(std::string("no download folder"));
  Answer config = std::unexpected(std::string("no configuration folder"));
  // Private temporary folders are made for real (0700) under this folder; an error when unset.
  std::optional<std::filesystem::path> temp_root;

  std::expected<std::filesystem::path, std::string> app_data_dir() const override { return app_data; }
  std::expected<std::filesystem::path, std::string> user_dir(UserDir which) const override;
  std::expected<std::filesystem::path, std::string> config_dir() const override { return config; }
  std::expected<std::filesystem::path, std::string> make_private_temp_dir() const override;
};

}  // namespace vtn::platform
