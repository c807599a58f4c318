// Keys and signatures made by the real minisign program, in a temporary folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vtn::updater::testing {

class MinisignKeyPair {
 public:
  // Generates an unencrypted key pair (minisign -G -W) in `folder` under `name`.pub and `name`.key.
  // Empty when minisign failed; `error()` says why.
  static std::optional<MinisignKeyPair> generate(const std::filesystem::path& folder, const std::string& name,
                                                 std::string* error);

  // The public-key file's text (comment line and key line).
  const std::string& public_key_file() const { return public_file_; }
  // Base64 of that text: the form of the UPDATER_PUBLIC_KEY setting.
  std::string public_key_setting() const;
  // The key line alone.
  std::string public_key_line() const;

  // The .minisig text for `content` (written to a temporary file first). Legacy: the "Ed" form.
  std::optional<std::string> sign(const std::string& content, const std::string& trusted_comment,
                                  bool legacy = false) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path secret_;
  std::string public_file_;
};

// Base64 of a .minisig text: the form of the manifest's signature field.
std::string manifest_signature(const std::string& minisig_text);

}  // namespace vtn::updater::testing
