#include "saved_forms.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "forms_fixture.h"

namespace vtn {
namespace {

using testing::at;
using testing::TestVault;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string summaries_json(const std::vector<SavedFormSummary>& list) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const auto& s : list) a.push_back(to_json(s));
  return a.dump();
}

TEST(BroughtForm, NameAndSlug) {
  struct Case {
    const char* given;
    const char* name;
    const char* slug;
  };
  const std::vector<Case> cases = {
      {" Visa Form (DS-160) ", "Visa Form (DS-160)", "visa-form--ds-160"},
      {"Tax Form", "Tax Form", "tax-form"},
      {"tax-form", "tax-form", "tax-form"},
      {"\u00a0\u3000 \t", "form", "form"},                      // Unicode white space only
      {"", "form", "form"},
      {"\u041f\u0440\u0438\u0432\u0435\u0442", "\u041f\u0440\u0438\u0432\u0435\u0442", "form"},  // a Cyrillic word
      {"\u00dcber W-2", "\u00dcber W-2", "ber-w-2"},            // one "-" per character, not per byte
      {"--A__b--", "--A__b--", "a--b"},                        // inner runs stay
      {"1040\u00a0EZ", "1040\u00a0EZ", "1040-ez"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(brought_form_name(c.given), c.name);
    EXPECT_EQ(brought_form_slug(brought_form_name(c.given)), c.slug);
  }
}

TEST(BroughtForm, FieldCountText) {
  const std::vector<std::pair<const char*, std::int64_t>> cases = {
      {"3", 3},   {"+3", 3},   {"-3", -3},   {"007", 7},       {"", 0},    {"+", 0},
      {"-", 0},   {"+-3", 0},  {"--3", 0},   {"3.0", 0},       {" 3", 0},  {"3 ", 0},
      {"0x10", 0}, {"\u0663", 0},  // an Arabic-Indic digit is not an ASCII digit
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", 0},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_field_count(text), want);
  }
}

class SavedForms : public ::testing::Test {
 protected:
  void SetUp() override { vault.add_profile("p1", {{"full_name", "Mara Quill"}, {"phone", "555 0100"}}); }

  // The document's bytes as text, or "error: " and the error text.
  std::string pdf_of(const std::string& instance, std::int64_t version) {
    auto r = saved_form_pdf(vault.state(), instance, version);
    return r ? to_string(r->bytes) : "error: " + r.error();
  }

  TestVault vault;
};

TEST_F(SavedForms, BroughtFormVersionsShareOneInstance) {
  auto first = save_brought_form(at(vault.state(), 100), "p1", "  Tax Form ", 3, 10, bytes_of("%PDF-one"));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, (SaveResult{"p1:brought:tax-form", 1, 1}));
  EXPECT_EQ(to_json(*first).dump(), R"({"instance_id":"p1:brought:tax-form","version_no":1,"saves":1})");

  auto second = save_brought_form(at(vault.state(), 200), "p1", "tax-form", -3, 12, bytes_of("%PDF-two"));
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, (SaveResult{"p1:brought:tax-form", 2, 2}));

  // The instance keeps the first name; each version carries the name it was saved under.
  auto rows = vault.store().list_instances("p1");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front().entry_id, "Tax Form");
  auto v1 = vault.store().load_version_values("p1:brought:tax-form", 1);
  ASSERT_TRUE(v1);
  EXPECT_EQ(*v1, (std::map<std::string, std::string>{{"fields_filled", "3"}, {"fields_total", "10"}, {"name", "Tax Form"}}));

  auto list = list_saved_forms(vault.state(), "p1");
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(summaries_json(*list),
            R"([{"instance_id":"p1:brought:tax-form","name":"tax-form","version_no":2,"saves":2,"created_at":200,)"
            R"("fields_filled":-3,"fields_total":12,"signed":false}])");

  EXPECT_EQ(pdf_of("p1:brought:tax-form", 1), "%PDF-one");
  EXPECT_EQ(pdf_of("p1:brought:tax-form", 2), "%PDF-two");
  EXPECT_EQ(pdf_of("p1:brought:tax-form", 3), "error: db: Query returned no rows");
}

TEST_F(SavedForms, DocumentBytesComeBackUnchanged) {
  Bytes all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(255 - i);
  ASSERT_TRUE(save_brought_form(at(vault.state(), 1), "p1", "Bytes", 0, 0, all));
  EXPECT_EQ(pdf_of("p1:brought:bytes", 1), to_string(all));
  ASSERT_TRUE(save_brought_form(at(vault.state(), 1), "p1", "Empty", 0, 0, {}));
  EXPECT_EQ(pdf_of("p1:brought:empty", 1), "");
}

TEST_F(SavedForms, CatalogFormStoresOnlyTheValuesItHas) {
  auto saved = save_filled_form(at(vault.state(), 50), "p1", "sample.passport.v1");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, (SaveResult{"p1:sample.passport.v1", 1, 1}));
  auto values = vault.store().load_version_values("p1:sample.passport.v1", 1);
  ASSERT_TRUE(values);
  EXPECT_EQ(*values, (std::map<std::string, std::string>{{"full_name", "Mara Quill"}}));

  auto list = list_saved_forms(vault.state(), "p1");
  ASSERT_TRUE(list);
  EXPECT_EQ(summaries_json(*list),
            R"([{"instance_id":"p1:sample.passport.v1","name":"sample.passport.v1","version_no":1,"saves":1,)"
            R"("created_at":50,"fields_filled":0,"fields_total":0,"signed":false}])");

  // A catalog form never has a document.
  EXPECT_EQ(pdf_of("p1:sample.passport.v1", 1), "error: db: Query returned no rows");
}

TEST_F(SavedForms, ProfileWithoutDataSavesAnEmptyVersion) {
  vault.add_profile("empty");
  ASSERT_TRUE(save_filled_form(at(vault.state(), 5), "empty", "sample.bank-kyc.v1"));
  auto values = vault.store().load_version_values("empty:sample.bank-kyc.v1", 1);
  ASSERT_TRUE(values);
  EXPECT_TRUE(values->empty());
}

TEST_F(SavedForms, UnknownCatalogFormWritesNothing) {
  EXPECT_EQ(save_filled_form(at(vault.state(), 5), "p1", "Sample.Passport.V1"),
            std::unexpected(std::string("unknown form: Sample.Passport.V1")));
  auto rows = vault.store().list_instances("p1");
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->empty());
}

TEST_F(SavedForms, ListOrderTimesAndSignedFlag) {
  ASSERT_TRUE(save_brought_form(at(vault.state(), 10), "p1", "Old", 1, 2, bytes_of("a")));
  ASSERT_TRUE(save_filled_form(at(vault.state(), 20), "p1", "sample.bank-kyc.v1"));
  ASSERT_TRUE(save_brought_form(at(vault.state(), 30), "p1", "Old", 2, 2, bytes_of("b")));
  // An instance without any version is not listed.
  ASSERT_TRUE(vault.store().create_instance("p1:brought:bare", "p1", "Bare", 40));
  // Signing version 1 marks the instance as signed even after version 2.
  ASSERT_TRUE(vault.store().save_signature("p1:brought:old", SignatureRecord{1, "aa", "bb", "ed25519", 15}));

  auto list = list_saved_forms(vault.state(), "p1");
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 2u);
  // Newest first by the time of the first save; created_at is the latest version's time.
  EXPECT_EQ((*list)[0].instance_id, "p1:sample.bank-kyc.v1");
  EXPECT_FALSE((*list)[0].is_signed);
  EXPECT_EQ((*list)[1], (SavedFormSummary{"p1:brought:old", "Old", 2, 2, 30, 2, 2, true}));

  auto other = list_saved_forms(vault.state(), "nobody");
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->empty());
}

TEST_F(SavedForms, ListFailsWholeWhenAVersionDoesNotOpen) {
  ASSERT_TRUE(save_brought_form(at(vault.state(), 1), "p1", "One", 1, 1, bytes_of("x")));
  ASSERT_TRUE(save_brought_form(at(vault.state(), 2), "p1", "Two", 1, 1, bytes_of("y")));
  AppState other(vault.state().data_dir, vault.reopen_with_key(testing::key_of(0x99)), testing::key_of(0x22));
  {
    std::scoped_lock lock(other.unlocked->mutex);
    other.unlocked->value = true;
  }
  EXPECT_EQ(list_saved_forms(other, "p1"),
            std::unexpected(std::string("crypto: decryption failed (wrong key or tampered data)")));
  auto pdf = saved_form_pdf(other, "p1:brought:one", 1);
  ASSERT_FALSE(pdf);
  EXPECT_EQ(pdf.error(), "crypto: decryption failed (wrong key or tampered data)");
}

// A failure at any step of a save (injected by a trigger another connection put into the file) writes
// nothing: no instance, version, document or history event of it is left behind.
TEST_F(SavedForms, ASaveThatFailsPartWayWritesNothing) {
  ASSERT_TRUE(save_brought_form(at(vault.state(), 1), "p1", "Kept", 1, 1, bytes_of("x")));
  struct Case {
    const char* step;
    const char* trigger;
  };
  const Case cases[] = {
      {"version", "BEFORE INSERT ON form_versions BEGIN SELECT RAISE(ABORT, 'injected'); END"},
      {"document", "BEFORE INSERT ON form_blobs BEGIN SELECT RAISE(ABORT, 'injected'); END"},
      {"history event", "BEFORE INSERT ON history_events BEGIN SELECT RAISE(FAIL, 'injected'); END"},
      {"rolled back by the trigger", "BEFORE INSERT ON history_events BEGIN SELECT RAISE(ROLLBACK, 'injected'); END"},
  };
  const std::string before = vault.rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    vault.exec_sql(std::string("CREATE TRIGGER boom ") + c.trigger);
    EXPECT_EQ(save_brought_form(at(vault.state(), 5), "p1", "New Form", 1, 2, bytes_of("%PDF-new")),
              std::unexpected(std::string("db: injected")));
    EXPECT_EQ(save_brought_form(at(vault.state(), 5), "p1", "Kept", 2, 2, bytes_of("%PDF-two")),
              std::unexpected(std::string("db: injected")));
    if (std::string(c.step) != "document") {
      EXPECT_EQ(save_filled_form(at(vault.state(), 5), "p1", "sample.passport.v1"),
                std::unexpected(std::string("db: injected")));
    }
    EXPECT_EQ(vault.rows(), before);
    vault.exec_sql("DROP TRIGGER boom");
  }
  // And the store goes on: the next save is version 2 of the kept form.
  auto saved = save_brought_form(at(vault.state(), 6), "p1", "Kept", 2, 2, bytes_of("%PDF-two"));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, (SaveResult{"p1:brought:kept", 2, 2}));
}

}  // namespace
}  // namespace vtn
