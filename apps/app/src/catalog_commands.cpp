/*
 * Answers the catalog and form-filling commands by joining catalog entries with one profile's
 * stored values. A lookup failure comes back as plain error text, which the command layer can use
 * to reject the call. The real and the demo path both end in autofill_fields and return the entry
 * together with its filled items; they differ in where the values come from. The real path reads
 * the shared store in AppState under its lock, while the demo path builds a store of its own and
 * needs no AppState.
 */
#include "catalog_commands.h"

#include <mutex>

#include "app_state.h"
#include "core-crypto/seal.h"
#include "core-result/pass_on.h"
#include "core-store/store.h"
#include "saved_forms.h"
#include "store_text.h"

namespace vtn {
namespace {

std::string unknown_form(std::string_view entry_id) { return "unknown form: " + std::string(entry_id); }

// The store is a local in-memory one under a fresh random key, so it is gone on return and only
// the copied-out values survive. The first step that fails ends the build with its StoreError.
std::expected<std::map<std::string, std::string>, StoreError> demo_profile_values() {
  auto store = Store::open_store(":memory:", random_key());
  if (!store) return pass_on(store);
  if (auto r = store->upsert_profile(Profile{"demo", "Demo profile"}); !r) return pass_on(r);
  if (auto r = store->upsert_data_point("demo", DataPoint{"full_name", std::string(kDemoFullName)}); !r)
    return pass_on(r);
  if (auto r = store->upsert_data_point("demo", DataPoint{"date_of_birth", std::string(kDemoDateOfBirth)}); !r)
    return pass_on(r);
  return store->profile_values("demo");
}

}  // namespace

nlohmann::ordered_json to_json(const AutofillResult& r) {
  // Starts as an array, so an empty list is written as [] and not as null.
  nlohmann::ordered_json filled = nlohmann::ordered_json::array();
  for (const AutofillItem& item : r.filled) filled.push_back(to_json(item));
  nlohmann::ordered_json j;
  j["entry"] = to_json(r.entry);
  j["filled"] = std::move(filled);
  return j;
}

nlohmann::ordered_json to_json(const CoreModules& m) {
  nlohmann::ordered_json j;
  j["modules"] = m.modules;
  return j;
}

std::string greet(const std::string& name) {
  return "Hello, " + name + "! Veltrane native core is wired and on-device.";
}

std::vector<EntrySummary> catalog_search(const std::string& query) {
  std::vector<EntrySummary> out;
  for (const CatalogEntry& e : search_entries(catalog_entries(), query)) out.push_back(entry_summary(e));
  return out;
}

std::expected<CatalogEntry, std::string> catalog_get(const std::string& entry_id) {
  auto entry = find_entry(catalog_entries(), entry_id);
  if (!entry) return std::unexpected(unknown_form(entry_id));
  return std::move(*entry);
}

std::expected<AutofillResult, std::string> autofill_for(AppState& state, const std::string& profile_id,
                                                        const std::string& entry_id) {
  // Held until the function returns, because the store in AppState is shared and other commands
  // may run on worker threads.
  StoreLock lock(state);
  auto values = state.store.profile_values(profile_id);
  if (!values) return std::unexpected(to_text(values.error()));
  auto entry = find_entry(catalog_entries(), entry_id);
  if (!entry) return std::unexpected(unknown_form(entry_id));
  // Must run before the next line moves the entry into the result.
  auto filled = autofill_fields(*entry, *values);
  return AutofillResult{std::move(*entry), std::move(filled)};
}

CoreModules core_modules() { return CoreModules{{"core-store", "core-crypto", "core-catalog"}}; }

std::expected<AutofillResult, std::string> demo_autofill() {
  auto values = demo_profile_values();
  if (!values) return std::unexpected(to_text(values.error()));
  CatalogEntry entry = demo_entry();
  auto filled = autofill_fields(entry, *values);
  return AutofillResult{std::move(entry), std::move(filled)};
}

}  // namespace vtn
