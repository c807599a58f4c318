/*
 * Turns catalog records into JSON by assigning keys one by one to ordered_json, which keeps
 * insertion order, so reordering the statements reorders the output. Larger records reuse the
 * smaller conversions: an entry nests its fields, and a field nests its rectangle.
 */
#include "core-catalog/catalog_json.h"

namespace vtn {
namespace {

nlohmann::ordered_json tags_json(const std::vector<std::string>& tags) {
  // Starting from an explicit array makes an empty tag list print as [] and not null.
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const std::string& t : tags) a.push_back(t);
  return a;
}

}  // namespace

nlohmann::ordered_json to_json(const Rect& r) {
  nlohmann::ordered_json j;
  j["page"] = r.page;
  // Coordinates are stored as floating-point numbers, so 180 prints as 180.0, while the page stays
  // an integer.
  j["x"] = r.x;
  j["y"] = r.y;
  j["w"] = r.w;
  j["h"] = r.h;
  return j;
}

nlohmann::ordered_json to_json(const CatalogField& f) {
  nlohmann::ordered_json j;
  j["name"] = f.name;
  j["ontology_key"] = f.ontology_key;
  j["kind"] = field_kind_name(f.kind);
  j["rect"] = f.rect ? to_json(*f.rect) : nlohmann::ordered_json(nullptr);
  return j;
}

nlohmann::ordered_json to_json(const CatalogEntry& e) {
  nlohmann::ordered_json fields = nlohmann::ordered_json::array();
  for (const CatalogField& f : e.field_map.fields) fields.push_back(to_json(f));
  nlohmann::ordered_json j;
  j["id"] = e.id;
  j["name"] = e.name;
  j["kind"] = form_kind_name(e.kind);
  j["tags"] = tags_json(e.tags);
  j["fingerprint"] = e.fingerprint;
  j["lang"] = e.lang;
  // The inner braces form a key and value pair, which the library reads as an object with one
  // member.
  j["field_map"] = nlohmann::ordered_json{{"fields", std::move(fields)}};
  return j;
}

nlohmann::ordered_json to_json(const EntrySummary& s) {
  nlohmann::ordered_json j;
  j["id"] = s.id;
  j["name"] = s.name;
  j["kind"] = form_kind_name(s.kind);
  j["tags"] = tags_json(s.tags);
  j["lang"] = s.lang;
  return j;
}

nlohmann::ordered_json to_json(const AutofillItem& i) {
  nlohmann::ordered_json j;
  j["name"] = i.name;
  j["ontology_key"] = i.ontology_key;
  // An empty string stays "" here; only a missing value becomes null.
  j["value"] = i.value ? nlohmann::ordered_json(*i.value) : nlohmann::ordered_json(nullptr);
  return j;
}

}  // namespace vtn
