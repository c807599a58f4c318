/*
 * Moves one profile's values between the store and a passphrase-sealed backup. Export copies the
 * values out under the store lock, then writes the envelope and seals it; import opens and parses
 * the whole file before it takes the lock. The envelope carries no profile id, so a backup goes
 * into whichever profile the caller names.
 */
#include "backup_commands.h"

#include <map>
#include <mutex>

#include "app_state.h"
#include "backup_envelope.h"
#include "core-crypto/backup.h"
#include "core-result/pass_on.h"
#include "saved_forms.h"
#include "store_text.h"

namespace vtn {
namespace {

constexpr std::size_t kMinBackupPassphraseBytes = 8;

}  // namespace

std::expected<Bytes, std::string> export_vault(AppState& state, const std::string& profile_id,
                                               const std::string& passphrase) {
  // Counted in bytes of the untrimmed text, so spaces at the ends count too.
  if (passphrase.size() < kMinBackupPassphraseBytes)
    return std::unexpected(std::string("choose a backup passphrase (8+ characters)"));

  // Declared outside the block so the copy outlives the lock, which is released before the
  // sealing.
  std::map<std::string, std::string> values;
  {
    StoreLock lock(state);
    auto read = state.store.profile_values(profile_id);
    if (!read) return std::unexpected(to_text(read.error()));
    values = std::move(*read);
  }

  auto envelope = write_backup_envelope(BackupEnvelope{std::move(values)});
  if (!envelope) return pass_on(envelope);
  return seal_with_passphrase(as_bytes(passphrase), as_bytes(*envelope));
}

std::expected<std::int64_t, std::string> import_vault(AppState& state, const std::string& profile_id,
                                                      const std::string& passphrase, const Bytes& file) {

  auto plaintext = open_with_passphrase(as_bytes(passphrase), file);
  if (!plaintext) return std::unexpected(std::string("wrong passphrase or the file was tampered with"));
  auto envelope = read_backup_envelope(to_string(*plaintext));
  if (!envelope) return pass_on(envelope);

  // All values or none: a failure part-way leaves the profile as it was.
  StoreLock lock(state);
  // Declared after the lock and so destroyed before it, which keeps the transaction's end under
  // the store's mutex on every return.
  auto tx = state.store.begin_transaction();
  if (!tx) return std::unexpected(to_text(tx.error()));
  std::int64_t imported = 0;
  for (const auto& [key, value] : envelope->data) {
    if (auto written = state.store.upsert_data_point(profile_id, DataPoint{key, value}); !written)
      return std::unexpected(to_text(written.error()));
    ++imported;
  }
  // The count is returned only once the commit succeeds. An empty data object commits nothing new
  // and returns 0.
  if (auto committed = tx->commit(); !committed) return std::unexpected(to_text(committed.error()));
  return imported;
}

}  // namespace vtn
