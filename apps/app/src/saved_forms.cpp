#include "saved_forms.h"

#include <map>
#include <mutex>
#include <optional>

#include "app_state.h"
#include "core-catalog/catalog.h"
#include "store_text.h"

namespace vtn {
namespace {

constexpr std::string_view kSaveEvent = "save";

// Adds the instance (when new), the version, its document and its history event as one write, then
// counts the saves; the caller holds the store mutex. A failure at any step writes nothing.
std::expected<SaveResult, std::string> store_version(Store& store, const std::string& instance_id,
                                                     const std::string& profile_id, const std::string& entry_id,
                                                     const std::map<std::string, std::string>& values,
                                                     std::optional<ByteView> document, std::int64_t now) {
  auto tx = store.begin_transaction();
  if (!tx) return std::unexpected(to_text(tx.error()));
  if (auto created = store.create_instance(instance_id, profile_id, entry_id, now); !created)
    return std::unexpected(to_text(created.error()));
  auto version = store.save_version(instance_id, values, now);
  if (!version) return std::unexpected(to_text(version.error()));
  if (document) {
    if (auto saved = store.save_blob(instance_id, *version, *document); !saved)
      return std::unexpected(to_text(saved.error()));
  }
  if (auto added = store.add_event(instance_id, kSaveEvent, now); !added)
    return std::unexpected(to_text(added.error()));
  auto saves = store.count_events(instance_id, kSaveEvent);
  if (!saves) return std::unexpected(to_text(saves.error()));
  if (auto committed = tx->commit(); !committed) return std::unexpected(to_text(committed.error()));
  return SaveResult{instance_id, *version, *saves};
}

std::int64_t count_value(const std::map<std::string, std::string>& values, const std::string& key) {
  auto it = values.find(key);
  return it == values.end() ? 0 : read_field_count(it->second);
}

}  // namespace

nlohmann::ordered_json to_json(const SaveResult& r) {
  nlohmann::ordered_json j;
  j["instance_id"] = r.instance_id;
  j["version_no"] = r.version_no;
  j["saves"] = r.saves;
  return j;
}

nlohmann::ordered_json to_json(const SavedFormSummary& s) {
  nlohmann::ordered_json j;
  j["instance_id"] = s.instance_id;
  j["name"] = s.name;
  j["version_no"] = s.version_no;
  j["saves"] = s.saves;
  j["created_at"] = s.created_at;
  j["fields_filled"] = s.fields_filled;
  j["fields_total"] = s.fields_total;
  j["signed"] = s.is_signed;
  return j;
}

std::expected<SaveResult, std::string> save_filled_form(AppState& state, const std::string& profile_id,
                                                        const std::string& entry_id) {
  const std::int64_t now = state.clock();
  StoreLock lock(state);

  auto profile = state.store.profile_values(profile_id);
  if (!profile) return std::unexpected(to_text(profile.error()));
  const auto entry = find_entry(catalog_entries(), entry_id);
  if (!entry) return std::unexpected("unknown form: " + entry_id);

  std::map<std::string, std::string> values;
  for (auto& item : autofill_fields(*entry, *profile)) {
    if (item.value) values.emplace(std::move(item.ontology_key), std::move(*item.value));
  }

  const std::string instance_id = catalog_form_instance_id(profile_id, entry_id);
  return store_version(state.store, instance_id, profile_id, entry_id, values, std::nullopt, now);
}

std::expected<SaveResult, std::string> save_brought_form(AppState& state, const std::string& profile_id,
                                                         const std::string& name, std::int64_t fields_filled,
                                                         std::int64_t fields_total, const Bytes& pdf) {
  const std::int64_t now = state.clock();
  StoreLock lock(state);

  const std::string form_name = brought_form_name(name);
  const std::string instance_id = profile_id + ":brought:" + brought_form_slug(form_name);

  const std::map<std::string, std::string> values = {
      {"name", form_name},
      {"fields_filled", std::to_string(fields_filled)},
      {"fields_total", std::to_string(fields_total)},
  };
  return store_version(state.store, instance_id, profile_id, form_name, values, ByteView(pdf), now);
}

std::expected<std::vector<SavedFormSummary>, std::string> list_saved_forms(AppState& state,
                                                                          const std::string& profile_id) {
  StoreLock lock(state);

  auto rows = state.store.list_instance_summaries(profile_id, kSaveEvent);
  if (!rows) return std::unexpected(to_text(rows.error()));
  std::vector<SavedFormSummary> summaries;
  summaries.reserve(rows->size());
  for (const InstanceSummary& row : *rows) {
    auto name = row.values.find("name");
    summaries.push_back(SavedFormSummary{
        row.id,
        name != row.values.end() ? name->second : row.entry_id,
        row.latest.version_no,
        row.events,
        row.latest.created_at,
        count_value(row.values, "fields_filled"),
        count_value(row.values, "fields_total"),
        row.is_signed,
    });
  }
  return summaries;
}

std::expected<RawBytes, std::string> saved_form_pdf(AppState& state, const std::string& instance_id,
                                                    std::int64_t version_no) {
  StoreLock lock(state);
  auto document = state.store.load_blob(instance_id, version_no);
  if (!document) return std::unexpected(to_text(document.error()));
  return RawBytes{std::move(*document)};
}

}  // namespace vtn
