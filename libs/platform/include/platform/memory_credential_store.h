// A credential store held in memory, for tests: seed entries, make each operation fail, inspect writes.
#pragma once

#include <map>
#include <optional>
#include <utility>

#include "platform/credential_store.h"

namespace vtn::platform {

class MemoryCredentialStore final : public CredentialStore {
 public:
  void put(std::string_view service, std::string_view user, std::string_view secret);
  std::optional<std::string> secret(std::string_view service, std::string_view user) const;
  // The number of successful writes so far.
  int writes() const { return writes_; }

  // While set, the operation fails with kind Failed.
  bool fail_entry = false;
  bool fail_read = false;
  bool fail_write = false;

  std::expected<CredentialEntry, CredentialError> entry(std::string_view service, std::string_view user) override;
  std::expected<std::string, CredentialError> read_secret(const CredentialEntry& entry) override;
  std::expected<void, CredentialError> write_secret(const CredentialEntry& entry, std::string_view secret) override;

 private:
  std::map<std::pair<std::string, std::string>, std::string> entries_;
  int writes_ = 0;
};

}  // namespace vtn::platform
