/*
 * Builds four hard-coded form records and answers questions about whatever entry list the caller
 * passes in. A search turns the query into terms, scores each entry's text against them and sorts
 * the hits. Query and entry text pass through the same lower-casing, which is what makes the
 * search blind to case, while id lookup and autofill compare raw bytes. Results are copies, so
 * they stay valid after the input list is gone.
 */
#include "core-catalog/catalog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "unicode_text.h"

namespace vtn {
namespace {

// Leaving out the rectangle gives a field with no known position, as in the entries after the
// first.
CatalogField text_field(std::string name, std::string key, std::optional<Rect> rect = std::nullopt) {
  return CatalogField{std::move(name), std::move(key), FieldKind::Text, rect};
}

// A name, one space, the tags joined by single spaces; all lower-cased.
std::string search_text(const CatalogEntry& e) {
  // The spaces keep a match inside one piece: search terms hold no white space, so none can run
  // from the name into a tag or from one tag into the next.
  std::string text = e.name;
  text += ' ';
  for (std::size_t i = 0; i < e.tags.size(); ++i) {
    if (i > 0) text += ' ';
    text += e.tags[i];
  }
  return catalog_text::to_lower(text);
}

// Entries with equal names count as ties, so the stable sorts keep them in their given order.
// Devanagari names start with byte 0xE0 and therefore sort after ASCII ones.
bool name_less(const CatalogEntry& a, const CatalogEntry& b) {
  // std::string compares through char_traits<char>, which orders bytes as unsigned: UTF-8 byte order.
  return a.name < b.name;
}

}  // namespace

std::string_view form_kind_name(FormKind k) {
  switch (k) {
    case FormKind::Pdf: return "Pdf";
    case FormKind::Docx: return "Docx";
    case FormKind::Xlsx: return "Xlsx";
    case FormKind::WebForm: return "WebForm";
  }
  // Reached only for a value outside the enumerators, such as one made by a cast.
  return "Pdf";
}

std::string_view field_kind_name(FieldKind k) {
  switch (k) {
    case FieldKind::Text: return "Text";
    case FieldKind::CheckBox: return "CheckBox";
  }
  return "Text";
}

// The order matters: demo_entry takes the first element, so the passport entry has to stay in
// front.
std::vector<CatalogEntry> catalog_entries() {
  std::vector<CatalogEntry> entries;
  entries.push_back(CatalogEntry{
      "sample.passport.v1",
      "Sample Passport Application",
      FormKind::Pdf,
      {"passport", "travel", "identity", "government"},
      "fp-passport-v1",
      "en",
      // The answer lines of the generated one-page A4 sample: labels at y 740/690/640, lines 2 pt below.
      {{text_field("Full name", "full_name", Rect{0, 180, 736, 320, 18}),
        text_field("Date of birth", "date_of_birth", Rect{0, 180, 686, 320, 18}),
        text_field("Nationality", "nationality", Rect{0, 180, 636, 320, 18})}},
  });
  entries.push_back(CatalogEntry{
      "sample.driving-licence.v1",
      "Sample Driving Licence Application",
      FormKind::Pdf,
      {"driving", "licence", "vehicle", "identity"},
      "fp-licence-v1",
      "en",
      {{text_field("Full name", "full_name"), text_field("Date of birth", "date_of_birth"),
        text_field("Address", "address")}},
  });
  entries.push_back(CatalogEntry{
      "sample.bank-kyc.v1",
      "Sample Bank KYC Form",
      FormKind::WebForm,
      {"bank", "kyc", "finance", "account"},
      "fp-bankkyc-v1",
      "en",
      {{text_field("Full name", "full_name"), text_field("Phone", "phone"), text_field("Address", "address")}},
  });
  // The name is in Devanagari and the tags in Latin letters, so a query in either script can find
  // this entry.
  entries.push_back(CatalogEntry{
      "sample.aadhaar-hi.v1",
      "\u0928\u092e\u0942\u0928\u093e \u0906\u0927\u093e\u0930 \u092b\u0949\u0930\u094d\u092e",
      FormKind::Pdf,
      {"aadhaar", "bharat"},
      "fp-aadhaar-hi-v1",
      "hi",
      {{text_field("\u092a\u0942\u0930\u093e \u0928\u093e\u092e", "full_name"),
        text_field("\u091c\u0928\u094d\u092e \u0924\u093f\u0925\u093f", "date_of_birth"),
        text_field("\u0930\u093e\u0937\u094d\u091f\u094d\u0930\u0940\u092f\u0924\u093e", "nationality")}},
  });
  return entries;
}

CatalogEntry demo_entry() {
  std::vector<CatalogEntry> entries = catalog_entries();
  // Calling front() on an empty vector is undefined, so an emptied catalog stops the program here
  // with a message.
  if (entries.empty()) {
    std::fputs("demo catalog non-empty\n", stderr);
    std::abort();
  }
  return std::move(entries.front());
}

std::optional<CatalogEntry> find_entry(const std::vector<CatalogEntry>& entries, std::string_view id) {
  for (const CatalogEntry& e : entries) {
    // If two entries shared an id, the earlier one would win.
    if (e.id == id) return e;
  }
  return std::nullopt;
}

std::vector<std::string> search_terms(std::string_view query) {
  return catalog_text::split_white_space(catalog_text::to_lower(query));
}

// Terms must already be lower-case, as search_terms returns them. The score counts terms, not
// occurrences: "passport" stands in both the name and a tag of the passport entry, yet one such
// term scores 1.
std::optional<std::size_t> score_entry(const std::vector<std::string>& terms, const CatalogEntry& entry) {
  const std::string text = search_text(entry);
  const auto score = static_cast<std::size_t>(std::ranges::count_if(
      terms, [&](const std::string& term) { return text.find(term) != std::string::npos; }));
  if (score == 0) return std::nullopt;
  return score;
}

std::vector<CatalogEntry> search_entries(const std::vector<CatalogEntry>& entries, std::string_view query) {
  const std::vector<std::string> terms = search_terms(query);
  // This case needs its own path, because score_entry gives none for zero terms and the result
  // would be empty.
  if (terms.empty()) {
    std::vector<CatalogEntry> all = entries;
    std::ranges::stable_sort(all, name_less);
    return all;
  }
  std::vector<std::pair<std::size_t, CatalogEntry>> scored;
  for (const CatalogEntry& e : entries) {
    if (auto score = score_entry(terms, e)) scored.emplace_back(*score, e);
  }
  // For "passport identity" the passport entry scores 2 and the licence entry 1, so passport comes
  // first although its name sorts later.
  std::ranges::stable_sort(scored, [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return name_less(a.second, b.second);
  });
  std::vector<CatalogEntry> out;
  out.reserve(scored.size());
  for (auto& [score, e] : scored) out.push_back(std::move(e));
  return out;
}

std::vector<AutofillItem> autofill_fields(const CatalogEntry& entry,
                                          const std::map<std::string, std::string>& values) {
  std::vector<AutofillItem> items;
  items.reserve(entry.field_map.fields.size());
  for (const CatalogField& f : entry.field_map.fields) {
    std::optional<std::string> value;
    // A key stored with an empty string still yields a value, which differs from having none.
    if (auto it = values.find(f.ontology_key); it != values.end()) value = it->second;
    items.push_back(AutofillItem{f.name, f.ontology_key, std::move(value)});
  }
  return items;
}

EntrySummary entry_summary(const CatalogEntry& entry) {
  // The values are matched by position to the members of EntrySummary, and several are plain
  // strings, so a swapped pair would still compile.
  return EntrySummary{entry.id, entry.name, entry.kind, entry.tags, entry.lang};
}

}  // namespace vtn
