// JSON forms of the catalog records: compact objects with their keys in a fixed order,
// an absent optional written as null.
#pragma once

#include <nlohmann/json.hpp>

#include "core-catalog/catalog.h"

namespace vtn {

// {"page","x","y","w","h"}
nlohmann::ordered_json to_json(const Rect& r);
// {"name","ontology_key","kind","rect"}
nlohmann::ordered_json to_json(const CatalogField& f);
// {"id","name","kind","tags","fingerprint","lang","field_map":{"fields"}}
nlohmann::ordered_json to_json(const CatalogEntry& e);
// {"id","name","kind","tags","lang"}
nlohmann::ordered_json to_json(const EntrySummary& s);
// {"name","ontology_key","value"}
nlohmann::ordered_json to_json(const AutofillItem& i);

}  // namespace vtn
