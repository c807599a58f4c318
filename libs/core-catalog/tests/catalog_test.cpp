/*
 * Checks the built-in catalog from the outside: entry data, JSON text, search ranking, term
 * splitting, id lookup and autofill. Several tests compare complete JSON dumps, so a change to a
 * label, a tag or the key order shows up as a failure. Each test builds its own entries, and none
 * depends on another having run.
 */
#include "core-catalog/catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core-catalog/catalog_json.h"

namespace vtn {
namespace {

// Keeps the order of the list, so comparing the result checks the ranking as well as which entries
// were found.
std::vector<std::string> ids(const std::vector<CatalogEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.id);
  return out;
}

// Joins the keys in form order, for example "full_name,phone,address", so one string comparison
// covers both the keys and their order.
std::string keys_of(const CatalogEntry& e) {
  std::string out;
  for (const auto& f : e.field_map.fields) {
    if (!out.empty()) out += ',';
    out += f.ontology_key;
  }
  return out;
}

TEST(Catalog, SummariesOfAllEntriesByName) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // An empty query takes the sort-by-name path, so the bank form leads here although the passport
  // entry is first in the catalog. The Hindi name comes last because its first byte is above every
  // ASCII letter.
  for (const auto& e : search_entries(catalog_entries(), "")) list.push_back(to_json(entry_summary(e)));
  EXPECT_EQ(list.dump(),
            R"([{"id":"sample.bank-kyc.v1","name":"Sample Bank KYC Form","kind":"WebForm","tags":["bank","kyc","finance","account"],"lang":"en"},)"
            R"({"id":"sample.driving-licence.v1","name":"Sample Driving Licence Application","kind":"Pdf","tags":["driving","licence","vehicle","identity"],"lang":"en"},)"
            R"({"id":"sample.passport.v1","name":"Sample Passport Application","kind":"Pdf","tags":["passport","travel","identity","government"],"lang":"en"},)"
            R"({"id":"sample.aadhaar-hi.v1","name":"नमूना आधार फॉर्म","kind":"Pdf","tags":["aadhaar","bharat"],"lang":"hi"}])");
}

TEST(Catalog, PassportEntryJsonWithRects) {
  // The whole dump is compared, so this also fixes the number format: coordinates end in .0 and
  // the page does not.
  EXPECT_EQ(to_json(demo_entry()).dump(),
            R"({"id":"sample.passport.v1","name":"Sample Passport Application","kind":"Pdf",)"
            R"("tags":["passport","travel","identity","government"],"fingerprint":"fp-passport-v1","lang":"en",)"
            R"("field_map":{"fields":[)"
            R"({"name":"Full name","ontology_key":"full_name","kind":"Text","rect":{"page":0,"x":180.0,"y":736.0,"w":320.0,"h":18.0}},)"
            R"({"name":"Date of birth","ontology_key":"date_of_birth","kind":"Text","rect":{"page":0,"x":180.0,"y":686.0,"w":320.0,"h":18.0}},)"
            R"({"name":"Nationality","ontology_key":"nationality","kind":"Text","rect":{"page":0,"x":180.0,"y":636.0,"w":320.0,"h":18.0}}]}})");
}

TEST(Catalog, EntriesInCatalogOrderWithTheirFields) {
  struct Row {
    const char* id;
    const char* fingerprint;
    const char* keys;
    const char* first_label;
  };
  // Rows follow catalog order, because the loop below pairs them with the entries by index.
  const std::vector<Row> rows = {
      {"sample.passport.v1", "fp-passport-v1", "full_name,date_of_birth,nationality", "Full name"},
      {"sample.driving-licence.v1", "fp-licence-v1", "full_name,date_of_birth,address", "Full name"},
      {"sample.bank-kyc.v1", "fp-bankkyc-v1", "full_name,phone,address", "Full name"},
      {"sample.aadhaar-hi.v1", "fp-aadhaar-hi-v1", "full_name,date_of_birth,nationality", "पूरा नाम"},
  };
  const auto entries = catalog_entries();
  // Stops the test on a size mismatch, since the loop would otherwise index past the shorter list.
  ASSERT_EQ(entries.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(entries[i].id, rows[i].id);
    EXPECT_EQ(entries[i].fingerprint, rows[i].fingerprint);
    EXPECT_EQ(keys_of(entries[i]), rows[i].keys);
    EXPECT_EQ(entries[i].field_map.fields.front().name, rows[i].first_label);
    for (const auto& f : entries[i].field_map.fields) {
      EXPECT_EQ(f.kind, FieldKind::Text);
      // Only the passport entry carries positions.
      EXPECT_EQ(f.rect.has_value(), i == 0);
    }
  }
  // Index 3 is the Hindi entry, as the size check and the rows above establish. The dump keeps
  // Devanagari as plain UTF-8, so the search strings can be written unescaped.
  const auto hi = to_json(entries[3]).dump();
  EXPECT_NE(hi.find(R"("name":"जन्म तिथि","ontology_key":"date_of_birth","kind":"Text","rect":null)"), std::string::npos);
  EXPECT_NE(hi.find(R"("name":"राष्ट्रीयता")"), std::string::npos);
}

TEST(Catalog, SearchOrderAndMatching) {
  struct Case {
    std::string query;
    std::vector<std::string> ids;
  };
  const std::string bank = "sample.bank-kyc.v1", lic = "sample.driving-licence.v1", pass = "sample.passport.v1",
                    hi = "sample.aadhaar-hi.v1";
  // Expected ids stand in rank order, so a right set in the wrong order fails. In "identity
  // passport passport" the passport entry scores 3 and the licence entry 1; without counting
  // repeats it would be 2 against 1.
  const std::vector<Case> cases = {
      {"", {bank, lic, pass, hi}},
      {" \t\u00a0\u3000 ", {bank, lic, pass, hi}},  // blank in the Unicode sense
      {"identity", {lic, pass}},                    // equal scores: by name
      {"sample form", {bank, lic, pass}},           // bank scores 2; the Hindi name holds neither term
      {"pass", {pass}},                             // inside a word
      {"PASSPORT", {pass}},
      {"passport\u3000identity", {pass, lic}},      // ideographic space splits terms; passport scores 2
      {"bank\u00a0licence", {bank, lic}},           // so does a no-break space
      {"identity passport passport", {pass, lic}},  // repeats count
      {"आधार", {hi}},
      {"AADHAAR", {hi}},
      {"zebra", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ids(search_entries(catalog_entries(), c.query)), c.ids);
  }
}

TEST(Catalog, ScoreCountsRepeatedTerms) {
  const auto passport = demo_entry();
  // The score of 2 comes from one word given twice; in the next check it comes from two different
  // words in mixed case.
  EXPECT_EQ(score_entry(search_terms("passport passport"), passport), 2u);
  EXPECT_EQ(score_entry(search_terms("PaSsPoRt travel"), passport), 2u);
  // No match is an empty optional and not a score of 0, and an empty term list gives the same
  // result.
  EXPECT_EQ(score_entry(search_terms("kyc"), passport), std::nullopt);
  EXPECT_EQ(score_entry({}, passport), std::nullopt);
}

TEST(Catalog, SearchTermsUseFullLowerCasing) {
  // U+0130 lower-cases to "i" plus a combining dot: two characters, three bytes.
  EXPECT_EQ(search_terms("\u0130D  Card\u2003X"), (std::vector<std::string>{"i\u0307d", "card", "x"}));
  // The line separator U+2028 and the next-line control U+0085 both count as white space, so
  // nothing is left.
  EXPECT_TRUE(search_terms("\u2028\u0085").empty());
}

TEST(Catalog, FindEntryIsExact) {
  const auto entries = catalog_entries();
  // Has to be an ASSERT, because the next line dereferences the result.
  ASSERT_TRUE(find_entry(entries, "sample.bank-kyc.v1"));
  EXPECT_EQ(find_entry(entries, "sample.bank-kyc.v1")->name, "Sample Bank KYC Form");
  // Lookup neither folds case nor trims: different capitals, a trailing space and an empty id all
  // miss.
  EXPECT_FALSE(find_entry(entries, "Sample.Passport.V1"));
  EXPECT_FALSE(find_entry(entries, "sample.passport.v1 "));
  EXPECT_FALSE(find_entry(entries, ""));
}

TEST(Catalog, AutofillTakesExactKeysInFieldOrder) {
  // One key matches exactly, one differs only in case, and "phone" has no field on the passport
  // form. Only the first may supply a value, and the unused key must not add an item.
  const std::map<std::string, std::string> values = {
      {"full_name", "Mara Quill"}, {"Nationality", "wrong case"}, {"phone", "555"}};
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& i : autofill_fields(demo_entry(), values)) items.push_back(to_json(i));
  EXPECT_EQ(items.dump(),
            R"([{"name":"Full name","ontology_key":"full_name","value":"Mara Quill"},)"
            R"({"name":"Date of birth","ontology_key":"date_of_birth","value":null},)"
            R"({"name":"Nationality","ontology_key":"nationality","value":null}])");
  // An empty profile still gives one item for each of the three fields, so callers can show what
  // is left to fill.
  EXPECT_EQ(autofill_fields(demo_entry(), {}).size(), 3u);
}

}  // namespace
}  // namespace vtn
