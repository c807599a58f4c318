// Catalog and demo commands. Only autofill_for reads the vault; demo_autofill fills the first
// catalog entry from a throwaway in-memory vault to show the native core works.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core-catalog/catalog.h"
#include "core-catalog/catalog_json.h"  // the records answer as JSON through these

namespace vtn {

struct AppState;

struct AutofillResult {
  CatalogEntry entry;
  std::vector<AutofillItem> filled;  // one per field, in field order
  bool operator==(const AutofillResult&) const = default;
};

struct CoreModules {
  std::vector<std::string> modules;
  bool operator==(const CoreModules&) const = default;
};

// {"entry","filled"}
nlohmann::ordered_json to_json(const AutofillResult& r);
// {"modules"}
nlohmann::ordered_json to_json(const CoreModules& m);

// The sample person of the demo profile.
inline constexpr std::string_view kDemoFullName = "Mara Quill";
inline constexpr std::string_view kDemoDateOfBirth = "1990-01-01";

// "Hello, {name}! Veltrane native core is wired and on-device." with the name as given.
std::string greet(const std::string& name);
// Best match first; a blank query lists every entry by name.
std::vector<EntrySummary> catalog_search(const std::string& query);
// "unknown form: {id}" when no entry has exactly that id.
std::expected<CatalogEntry, std::string> catalog_get(const std::string& entry_id);
// Reads the profile before looking up the entry, so a store failure wins over an unknown id.
std::expected<AutofillResult, std::string> autofill_for(AppState& state, const std::string& profile_id,
                                                        const std::string& entry_id);
// "core-store", "core-crypto", "core-catalog"
CoreModules core_modules();
// Works while the app is locked: it never touches the vault.
std::expected<AutofillResult, std::string> demo_autofill();

}  // namespace vtn
