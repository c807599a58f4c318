/*
 * Keeps secrets in a map keyed by service and user, and turns the fail_ flags into errors. Tests
 * seed and inspect it directly through put and secret, while the code under test goes through
 * entry, read_secret and write_secret.
 */
#include "platform/memory_credential_store.h"

namespace vtn::platform {

// Overwrites an existing secret, ignores fail_write and does not add to writes_, so seeding never
// shows up in the count.
void MemoryCredentialStore::put(std::string_view service, std::string_view user, std::string_view secret) {
  entries_[{std::string(service), std::string(user)}] = std::string(secret);
}

std::optional<std::string> MemoryCredentialStore::secret(std::string_view service, std::string_view user) const {
  auto it = entries_.find({std::string(service), std::string(user)});
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

// Does not look in the map: a missing entry shows only in read_secret, as kind Missing.
std::expected<CredentialEntry, CredentialError> MemoryCredentialStore::entry(std::string_view service,
                                                                             std::string_view user) {
  if (fail_entry) return std::unexpected(CredentialError{CredentialErrorKind::Failed, "entry refused"});
  return CredentialEntry{std::string(service), std::string(user)};
}

std::expected<std::string, CredentialError> MemoryCredentialStore::read_secret(const CredentialEntry& entry) {
  if (fail_read) return std::unexpected(CredentialError{CredentialErrorKind::Failed, "read refused"});
  auto found = secret(entry.service, entry.user);
  if (!found) return std::unexpected(CredentialError{CredentialErrorKind::Missing, "no such entry"});
  return *found;
}

std::expected<void, CredentialError> MemoryCredentialStore::write_secret(const CredentialEntry& entry,
                                                                         std::string_view secret) {
  // Checked before anything changes, so a refused write keeps the old secret and the old count.
  if (fail_write) return std::unexpected(CredentialError{CredentialErrorKind::Failed, "write refused"});
  put(entry.service, entry.user, secret);
  ++writes_;
  return {};
}

}  // namespace vtn::platform
