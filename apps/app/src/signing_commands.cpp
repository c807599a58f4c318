#include "signing_commands.h"

#include <mutex>

#include "app_state.h"
#include "core-crypto/hex.h"
#include "core-crypto/seal.h"
#include "core-crypto/signing.h"
#include "core-store/values_json.h"
#include "saved_forms.h"
#include "store_text.h"

namespace vtn {
namespace {

// Everything from reading the latest version to storing the signature runs under the store mutex,
// so no save can slip in between and the version signed is the one reported.
std::expected<SignResult, std::string> sign_latest(AppState& state, const std::string& instance_id,
                                                   std::string_view no_version_text, std::int64_t now) {
  StoreLock lock(state);

  auto versions = state.store.list_versions(instance_id);
  if (!versions) return std::unexpected(to_text(versions.error()));
  if (versions->empty()) return std::unexpected(std::string(no_version_text));
  const std::int64_t version_no = versions->back().version_no;

  auto values = state.store.load_version_values(instance_id, version_no);
  if (!values) return std::unexpected(to_text(values.error()));
  std::string doc_hash = sha256_hex(as_bytes(values_json(*values)));

  const SignerKey key = signing_key_from_seed(state.sign_key);
  const SigningStatement statement{
      doc_hash,
      key.public_key(),
      now < 0 ? 0u : static_cast<std::uint64_t>(now),
      {"Individual"},
  };
  const Signature64 signature = sign_payload(statement, key);

  const SignatureRecord record{
      version_no, hex_encode_32(key.public_key()), hex_encode_bytes(signature), "ed25519", now,
  };
  if (auto saved = state.store.save_signature(instance_id, record); !saved)
    return std::unexpected(to_text(saved.error()));
  return SignResult{version_no, record.signer_public, std::move(doc_hash)};
}

}  // namespace

nlohmann::ordered_json to_json(const SignResult& r) {
  nlohmann::ordered_json j;
  j["version_no"] = r.version_no;
  j["signer_public"] = r.signer_public;
  j["doc_hash"] = r.doc_hash;
  return j;
}

std::expected<SignResult, std::string> sign_saved_form(AppState& state, const std::string& instance_id) {
  return sign_latest(state, instance_id, "no saved version to sign", state.clock());
}

std::expected<SignResult, std::string> sign_form(AppState& state, const std::string& profile_id,
                                                 const std::string& entry_id) {
  return sign_latest(state, catalog_form_instance_id(profile_id, entry_id),
                     "no saved version to sign \u2014 save the form first", state.clock());
}

std::expected<std::vector<SignatureRecord>, std::string> form_signatures(AppState& state,
                                                                        const std::string& profile_id,
                                                                        const std::string& entry_id) {
  StoreLock lock(state);
  auto signatures = state.store.list_signatures(catalog_form_instance_id(profile_id, entry_id));
  if (!signatures) return std::unexpected(to_text(signatures.error()));
  return std::move(*signatures);
}

}  // namespace vtn
