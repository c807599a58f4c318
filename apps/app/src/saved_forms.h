// Saved-form commands: filled forms kept as numbered versions of one instance per (profile, form).
// A catalog form's instance is "{profile}:{entry}"; a brought form's is "{profile}:brought:{slug}".
// The command table refuses them while locked; each body holds the store mutex until it returns.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core-crypto/bytes.h"
#include "core-store/store_error.h"
#include "raw_bytes.h"
#include "saved_form_names.h"

namespace vtn {

struct AppState;

struct SaveResult {
  std::string instance_id;
  std::int64_t version_no = 0;
  std::int64_t saves = 0;  // "save" events of the instance, this one included
  bool operator==(const SaveResult&) const = default;
};

struct SavedFormSummary {
  std::string instance_id;
  std::string name;  // the latest version's "name", else the instance's entry id
  std::int64_t version_no = 0;
  std::int64_t saves = 0;
  std::int64_t created_at = 0;  // when the latest version was stored
  std::int64_t fields_filled = 0;
  std::int64_t fields_total = 0;
  bool is_signed = false;  // any version of the instance has a signature
  bool operator==(const SavedFormSummary&) const = default;
};

// {"instance_id","version_no","saves"}
nlohmann::ordered_json to_json(const SaveResult& r);
// {"instance_id","name","version_no","saves","created_at","fields_filled","fields_total","signed"}
nlohmann::ordered_json to_json(const SavedFormSummary& s);

// The state's clock gives the time of the instance, the version and the history event.
std::expected<SaveResult, std::string> save_filled_form(AppState& state, const std::string& profile_id,
                                                        const std::string& entry_id);
// The document bytes are stored as they are, whatever they hold.
std::expected<SaveResult, std::string> save_brought_form(AppState& state, const std::string& profile_id,
                                                         const std::string& name, std::int64_t fields_filled,
                                                         std::int64_t fields_total, const Bytes& pdf);
// Instances newest first; an instance without any version is left out. Fails whole on any store error.
std::expected<std::vector<SavedFormSummary>, std::string> list_saved_forms(AppState& state,
                                                                          const std::string& profile_id);
// The stored document of one version, answered as raw bytes; a version without one fails with
// the store's text.
std::expected<RawBytes, std::string> saved_form_pdf(AppState& state, const std::string& instance_id,
                                                    std::int64_t version_no);

}  // namespace vtn
