/*
 * Calls the greeting, catalog and autofill functions directly, without the dispatcher, and
 * compares many of the results as compact JSON text, so field order counts as well as content. The
 * catalog tests need no state. The autofill tests read a vault seeded with one profile, whose
 * stored keys are matched against the keys a catalog entry asks for. Failures arrive as the error
 * text of a std::expected.
 */
#include "catalog_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms_fixture.h"

namespace vtn {
namespace {

using testing::key_of;
using testing::TestVault;

// ordered_json keeps keys in the order to_json added them, so the expected strings below fix that
// order too. An empty list gives [].
std::string filled_json(const std::vector<AutofillItem>& items) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const auto& i : items) a.push_back(to_json(i));
  return a.dump();
}

TEST(CatalogCommands, Greet) {
  EXPECT_EQ(greet("Ada"), "Hello, Ada! Veltrane native core is wired and on-device.");
  // The name is inserted untrimmed and unchecked: an empty one leaves "Hello, !", and " Ada "
  // keeps both its spaces.
  EXPECT_EQ(greet(""), "Hello, ! Veltrane native core is wired and on-device.");
  EXPECT_EQ(greet(" Ada "), "Hello,  Ada ! Veltrane native core is wired and on-device.");
}

TEST(CatalogCommands, SearchGivesSummaries) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // The upper-case query still finds the lower-case tag "identity", so search ignores letter case.
  // The empty query further down gives four entries instead of none.
  for (const auto& s : catalog_search("IDENTITY")) list.push_back(to_json(s));
  EXPECT_EQ(list.dump(),
            R"([{"id":"sample.driving-licence.v1","name":"Sample Driving Licence Application","kind":"Pdf",)"
            R"("tags":["driving","licence","vehicle","identity"],"lang":"en"},)"
            R"({"id":"sample.passport.v1","name":"Sample Passport Application","kind":"Pdf",)"
            R"("tags":["passport","travel","identity","government"],"lang":"en"}])");
  EXPECT_EQ(catalog_search("").size(), 4u);
  EXPECT_TRUE(catalog_search("nothing-like-this").empty());
}

TEST(CatalogCommands, GetIsExact) {
  auto kyc = catalog_get("sample.bank-kyc.v1");
  ASSERT_TRUE(kyc);
  EXPECT_EQ(kyc->kind, FormKind::WebForm);
  EXPECT_EQ(kyc->fingerprint, "fp-bankkyc-v1");
  // Unlike search, lookup by id respects letter case, and the error repeats the id as it was
  // given.
  EXPECT_EQ(catalog_get("SAMPLE.bank-kyc.v1"), std::unexpected(std::string("unknown form: SAMPLE.bank-kyc.v1")));
  EXPECT_EQ(catalog_get(""), std::unexpected(std::string("unknown form: ")));
}

TEST(CatalogCommands, CoreModules) {
  EXPECT_EQ(to_json(core_modules()).dump(), R"({"modules":["core-store","core-crypto","core-catalog"]})");
}

class AutofillFor : public ::testing::Test {
 protected:
  void SetUp() override {
    // "Phone" is stored in order to be missed: the bank form asks for "phone", so that field must
    // stay null.
    vault.add_profile("p", {{"full_name", "Mara Quill"}, {"address", "1 Quay St"}, {"Phone", "wrong case"}});
  }
  TestVault vault;
};

TEST_F(AutofillFor, FillsByExactKey) {
  struct Case {
    const char* profile;
    const char* entry;
    const char* filled;
  };
  const std::vector<Case> cases = {
      {"p", "sample.bank-kyc.v1",
       R"([{"name":"Full name","ontology_key":"full_name","value":"Mara Quill"},)"
       R"({"name":"Phone","ontology_key":"phone","value":null},)"
       R"({"name":"Address","ontology_key":"address","value":"1 Quay St"}])"},
      // A profile that does not exist fills nothing and is no error.
      {"nobody", "sample.driving-licence.v1",
       R"([{"name":"Full name","ontology_key":"full_name","value":null},)"
       R"({"name":"Date of birth","ontology_key":"date_of_birth","value":null},)"
       R"({"name":"Address","ontology_key":"address","value":null}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    auto result = autofill_for(vault.state(), c.profile, c.entry);
    // ASSERT leaves the test before result is dereferenced, which is undefined for an expected
    // that holds an error.
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->entry, *catalog_get(c.entry));
    EXPECT_EQ(filled_json(result->filled), c.filled);
  }
  auto result = autofill_for(vault.state(), "p", "sample.bank-kyc.v1");
  ASSERT_TRUE(result);
  const std::string json = to_json(*result).dump();
  // rfind with start 0 can match at index 0 alone, which makes this a prefix test.
  EXPECT_EQ(json.rfind(R"({"entry":{"id":"sample.bank-kyc.v1",)", 0), 0u) << json;
  EXPECT_NE(json.find(R"(]}},"filled":[{"name":"Full name")"), std::string::npos) << json;
}

TEST_F(AutofillFor, Errors) {
  EXPECT_EQ(autofill_for(vault.state(), "p", "sample.passport"),
            std::unexpected(std::string("unknown form: sample.passport")));
  // The profile is read first: its failure wins over an unknown entry.
  AppState other(vault.state().data_dir, vault.reopen_with_key(key_of(0x99)), key_of(0x22));
  {
    std::scoped_lock lock(other.unlocked->mutex);
    other.unlocked->value = true;
  }
  // The store was reopened under key 0x99, so reading p's values fails to decrypt, whereas a
  // profile that is merely absent gives nulls.
  EXPECT_EQ(autofill_for(other, "p", "no.such.form"),
            std::unexpected(std::string("crypto: decryption failed (wrong key or tampered data)")));
}

TEST(DemoAutofill, FillsThePassportFromItsOwnVault) {
  // This vault is locked and empty, and demo_autofill takes no state, so the values expected below
  // cannot have come from it.
  TestVault vault(key_of(0x11), key_of(0x22), /*unlocked=*/false);
  auto demo = demo_autofill();
  ASSERT_TRUE(demo) << demo.error();
  EXPECT_EQ(demo->entry.id, "sample.passport.v1");
  EXPECT_EQ(filled_json(demo->filled),
            R"([{"name":"Full name","ontology_key":"full_name","value":"Mara Quill"},)"
            R"({"name":"Date of birth","ontology_key":"date_of_birth","value":"1990-01-01"},)"
            R"({"name":"Nationality","ontology_key":"nationality","value":null}])");
  // The vault file is not touched, and a second run starts from nothing again.
  auto profiles = vault.store().list_profiles();
  ASSERT_TRUE(profiles);
  EXPECT_TRUE(profiles->empty());
  EXPECT_EQ(demo_autofill(), demo);
}

}  // namespace
}  // namespace vtn
