// The OS credential store: secret texts addressed by (service, user).
//
// Three operations: make an entry handle, read its secret, write its secret. A read tells a
// missing entry apart from every other failure, because a missing entry means "first run"
// while any other failure means "the store cannot be used now".
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vtn::platform {

struct CredentialEntry {
  std::string service;
  std::string user;
};

enum class CredentialErrorKind : std::uint8_t {
  Missing,  // the store answered that no such entry exists
  Failed,   // anything else: no session bus, no keyring, a locked keyring, no answer in time
};

struct CredentialError {
  CredentialErrorKind kind = CredentialErrorKind::Failed;
  std::string message;  // never holds a secret
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  virtual std::expected<CredentialEntry, CredentialError> entry(std::string_view service, std::string_view user) = 0;
  virtual std::expected<std::string, CredentialError> read_secret(const CredentialEntry& entry) = 0;
  // Creates the entry or replaces its secret.
  virtual std::expected<void, CredentialError> write_secret(const CredentialEntry& entry, std::string_view secret) = 0;
};

// The freedesktop Secret Service on the session bus (libsecret), one schema
// "com.orvanta.app.Credential" with the attributes `service` and `user`.
//
// It never unlocks a keyring and never shows a prompt: a locked keyring is a failure. Every
// operation gives up after `timeout`, so a bus or daemon that does not answer cannot hold up
// start-up. New entries go to the default keyring.
class SecretServiceStore final : public CredentialStore {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

  explicit SecretServiceStore(std::chrono::milliseconds timeout = kDefaultTimeout);

  // Fails (kind Failed) for an empty name or one that is not UTF-8 without NUL bytes.
  std::expected<CredentialEntry, CredentialError> entry(std::string_view service, std::string_view user) override;
  std::expected<std::string, CredentialError> read_secret(const CredentialEntry& entry) override;
  std::expected<void, CredentialError> write_secret(const CredentialEntry& entry, std::string_view secret) override;

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace vtn::platform
