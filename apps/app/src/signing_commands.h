// Signing commands: the latest saved version of a form is signed with the app's Ed25519 key.
// What is signed is the SHA-256 of the version's values JSON (the stored form, field values only),
// so a brought form's document bytes are not covered.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core-store/records.h"

namespace vtn {

struct AppState;

struct SignResult {
  std::int64_t version_no = 0;
  std::string signer_public;  // 64 lower-case hex characters
  std::string doc_hash;       // 64 lower-case hex characters
  bool operator==(const SignResult&) const = default;
};

// {"version_no","signer_public","doc_hash"}
nlohmann::ordered_json to_json(const SignResult& r);

// The state's clock gives both the signed time and the stored signature's created_at, so the record
// tells the time that the signature actually covers.
std::expected<SignResult, std::string> sign_saved_form(AppState& state, const std::string& instance_id);
// The instance "{profile}:{entry}" that save_filled_form writes; the entry id is not looked up.
std::expected<SignResult, std::string> sign_form(AppState& state, const std::string& profile_id,
                                                 const std::string& entry_id);
// Signatures of "{profile}:{entry}", highest version first; none for an unknown instance.
std::expected<std::vector<SignatureRecord>, std::string> form_signatures(AppState& state,
                                                                        const std::string& profile_id,
                                                                        const std::string& entry_id);

}  // namespace vtn
