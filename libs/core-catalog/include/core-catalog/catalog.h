// The built-in catalog of sample forms: lookup by id, keyword search, summaries, and the mapping
// of a profile's values onto an entry's fields. Pure: no storage, no I/O, no state; every call
// builds its values anew and the caller owns them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vtn {

enum class FormKind : std::uint8_t { Pdf, Docx, Xlsx, WebForm };
enum class FieldKind : std::uint8_t { Text, CheckBox };

// "Pdf", "Docx", "Xlsx", "WebForm" / "Text", "CheckBox"
std::string_view form_kind_name(FormKind k);
std::string_view field_kind_name(FieldKind k);

// Where a field sits on a PDF page: zero-based page, PDF points from the lower-left corner.
struct Rect {
  std::uint32_t page = 0;
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  bool operator==(const Rect&) const = default;
};

struct CatalogField {
  std::string name;          // the label as printed on the form
  std::string ontology_key;  // the data-point key that fills it
  FieldKind kind = FieldKind::Text;
  std::optional<Rect> rect;
  bool operator==(const CatalogField&) const = default;
};

struct FieldMap {
  std::vector<CatalogField> fields;  // in form order
  bool operator==(const FieldMap&) const = default;
};

struct CatalogEntry {
  std::string id;
  std::string name;
  FormKind kind = FormKind::Pdf;
  std::vector<std::string> tags;
  std::string fingerprint;
  std::string lang;
  FieldMap field_map;
  bool operator==(const CatalogEntry&) const = default;
};

struct EntrySummary {
  std::string id;
  std::string name;
  FormKind kind = FormKind::Pdf;
  std::vector<std::string> tags;
  std::string lang;
  bool operator==(const EntrySummary&) const = default;
};

struct AutofillItem {
  std::string name;
  std::string ontology_key;
  std::optional<std::string> value;  // none when the profile has no value for the key
  bool operator==(const AutofillItem&) const = default;
};

// The four built-in entries, in catalog order. Never empty.
std::vector<CatalogEntry> catalog_entries();
// The first entry; the demo command fills it.
CatalogEntry demo_entry();

// Exact, byte-for-byte id match; a linear scan in catalog order.
std::optional<CatalogEntry> find_entry(const std::vector<CatalogEntry>& entries, std::string_view id);

// The query lower-cased (full Unicode mapping) and split at Unicode white space; empty pieces dropped.
std::vector<std::string> search_terms(std::string_view query);
// Number of terms (repeats counted) found as substrings of the entry's lower-cased name and tags;
// none when that number is 0.
std::optional<std::size_t> score_entry(const std::vector<std::string>& terms, const CatalogEntry& entry);
// A blank query gives every entry by name; otherwise the matching entries by score descending,
// then name ascending (UTF-8 bytes); stable.
std::vector<CatalogEntry> search_entries(const std::vector<CatalogEntry>& entries, std::string_view query);

// One item per field in field order; a value only where the profile holds exactly that key.
std::vector<AutofillItem> autofill_fields(const CatalogEntry& entry, const std::map<std::string, std::string>& values);

EntrySummary entry_summary(const CatalogEntry& entry);

}  // namespace vtn
