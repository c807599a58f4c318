// The saved-form, signing, backup, catalog and demo commands as the web interface calls them:
// by name, with camelCase keys, answered as compact JSON, raw bytes or an error text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command.h"
#include "core-crypto/hex.h"
#include "core-crypto/signing.h"
#include "forms_fixture.h"

namespace vtn {
namespace {

using nlohmann::json;
using testing::kLockedMessage;
using testing::ok_json;
using testing::rejected;
using testing::run;
using testing::TestVault;

// Each test gets a fresh vault with one profile, "p", holding two data points. SetUp gives env the
// state and nothing else, so the commands called here have to manage without an application
// handle.
class FormCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    vault.add_profile("p", {{"full_name", "Mara Quill"}, {"date_of_birth", "1990-01-01"}});
    env.state = &vault.state();
  }

  CommandReply call(const std::string& name, json args = json::object()) { return run(env, name, std::move(args)); }

  // Counts p's saved forms in the store itself, not through a command, so it also works while the
  // app is locked. A failed read marks the test as failed and counts as 0.
  std::size_t instances() {
    auto rows = vault.store().list_instances("p");
    EXPECT_TRUE(rows);
    return rows ? rows->size() : 0;
  }

  TestVault vault;
  CommandEnv env;
};

TEST_F(FormCommands, BroughtFormSaveListAndDocument) {
  // The values 0 and 255 are included so that a cut at a zero byte or a sign error would show when
  // the document is read back.
  const json pdf = {37, 80, 68, 70, 0, 255};
  // The name is trimmed for display and also lower-cased for the id: " W-9 " is listed as "W-9"
  // and stored under "p:brought:w-9".
  EXPECT_EQ(call("save_brought_form",
                 {{"profileId", "p"}, {"name", " W-9 "}, {"fieldsFilled", 3}, {"fieldsTotal", 5}, {"pdf", pdf}}),
            ok_json(R"({"instance_id":"p:brought:w-9","version_no":1,"saves":1})"));

  const CommandReply list = call("list_saved_forms", {{"profileId", "p"}});
  ASSERT_EQ(list.kind, CommandReply::Kind::Json) << list.text;
  const json summaries = json::parse(list.text);
  ASSERT_EQ(summaries.size(), 1u);
  // created_at changes from run to run, so the text is compared in two pieces, up to that key and
  // from fields_filled on. Both pieces are compared as text because parsing would lose the order
  // of the keys.
  EXPECT_EQ(list.text.substr(0, list.text.find(R"("created_at")")),
            R"([{"instance_id":"p:brought:w-9","name":"W-9","version_no":1,"saves":1,)");
  EXPECT_EQ(list.text.substr(list.text.find(R"(,"fields_filled")")),
            R"(,"fields_filled":3,"fields_total":5,"signed":false}])");

  // The same content in two forms: the document as raw bytes, a backup as a JSON array.
  EXPECT_EQ(call("saved_form_pdf", {{"instanceId", "p:brought:w-9"}, {"versionNo", 1}}),
            CommandReply::raw_bytes(Bytes{37, 80, 68, 70, 0, 255}));
  // Only version 1 was saved, so the store finds no row, and its message reaches the caller as the
  // error text.
  EXPECT_EQ(call("saved_form_pdf", {{"instanceId", "p:brought:w-9"}, {"versionNo", 2}}),
            rejected("db: Query returned no rows"));
}

TEST_F(FormCommands, RefusedArgumentsStoreNothing) {
  const json pdf = {1, 2, 3};
  struct Case {
    const char* what;
    json args;
    const char* key;
  };
  // Each case breaks one argument in the order profileId, name, fieldsFilled, fieldsTotal, pdf.
  // The third lacks pdf as well, but fieldsFilled comes earlier and is the one named.
  const std::vector<Case> cases = {
      {"fraction", {{"profileId", "p"}, {"name", "A"}, {"fieldsFilled", 3.5}, {"fieldsTotal", 5}, {"pdf", pdf}},
       "fieldsFilled"},
      {"digits as text", {{"profileId", "p"}, {"name", "A"}, {"fieldsFilled", "3"}, {"fieldsTotal", 5}, {"pdf", pdf}},
       "fieldsFilled"},
      {"missing, pdf too", {{"profileId", "p"}, {"name", "A"}, {"fieldsTotal", 5}}, "fieldsFilled"},
      {"byte out of range", {{"profileId", "p"}, {"name", "A"}, {"fieldsFilled", 3}, {"fieldsTotal", 5}, {"pdf", {1, 256}}},
       "pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandReply reply = call("save_brought_form", c.args);
    ASSERT_EQ(reply.kind, CommandReply::Kind::Reject);
    EXPECT_EQ(reply.text.rfind(std::string("invalid args `") + c.key + "` for command `save_brought_form`: ", 0), 0u)
        << reply.text;
  }
  EXPECT_EQ(call("save_brought_form", {{"profileId", "p"}, {"name", "A"}, {"fieldsTotal", 5}}),
            rejected("invalid args `fieldsFilled` for command `save_brought_form`: command save_brought_form missing "
                     "required key fieldsFilled"));
  // Argument checks come before the body, so none of the refused calls may have left a form
  // behind.
  EXPECT_EQ(instances(), 0u);
}

TEST_F(FormCommands, SignAndListSignatures) {
  ASSERT_EQ(call("save_filled_form", {{"profileId", "p"}, {"entryId", "sample.passport.v1"}}),
            ok_json(R"({"instance_id":"p:sample.passport.v1","version_no":1,"saves":1})"));
  EXPECT_EQ(call("save_filled_form", {{"profileId", "p"}, {"entryId", "nope"}}), rejected("unknown form: nope"));

  // The expected signer is derived here from the seed key_of(0x22), so the test also pins which
  // key the vault signs with.
  const std::string public_hex = hex_encode_32(signing_key_from_seed(testing::key_of(0x22)).public_key());
  const CommandReply signed_reply = call("sign_saved_form", {{"instanceId", "p:sample.passport.v1"}});
  ASSERT_EQ(signed_reply.kind, CommandReply::Kind::Json) << signed_reply.text;
  const json result = json::parse(signed_reply.text);
  // The hash is taken from the reply itself and not predicted; what this line fixes is the signer,
  // the key order and the compact form.
  EXPECT_EQ(signed_reply.text, R"({"version_no":1,"signer_public":")" + public_hex + R"(","doc_hash":")" +
                                   result["doc_hash"].get<std::string>() + R"("})");

  const CommandReply list = call("form_signatures", {{"profileId", "p"}, {"entryId", "sample.passport.v1"}});
  ASSERT_EQ(list.kind, CommandReply::Kind::Json) << list.text;
  const json rows = json::parse(list.text);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["signer_public"], public_hex);
  EXPECT_EQ(list.text.find(R"([{"version_no":1,"signer_public":)"), 0u) << list.text;

  // The entry exists in the catalog but was not saved for p, so this is a different refusal from
  // the unknown form above.
  EXPECT_EQ(call("sign_form", {{"profileId", "p"}, {"entryId", "sample.bank-kyc.v1"}}),
            rejected("no saved version to sign \u2014 save the form first"));
}

TEST_F(FormCommands, BackupTravelsAsAJsonArray) {
  const CommandReply exported = call("export_vault", {{"profileId", "p"}, {"passphrase", "long enough"}});
  ASSERT_EQ(exported.kind, CommandReply::Kind::Json) << exported.text;
  const json bytes = json::parse(exported.text);
  ASSERT_TRUE(bytes.is_array());
  // The array holds numbers, so the character is compared by its code, 86.
  EXPECT_EQ(bytes[0], 'V');  // the file's magic

  // The backup of p goes into another, empty profile. The answer 2 matches the two data points
  // that SetUp gave p.
  vault.add_profile("q");
  EXPECT_EQ(call("import_vault", {{"profileId", "q"}, {"passphrase", "long enough"}, {"bytes", bytes}}), ok_json("2"));
  // One letter differs in case from the right passphrase, and the same message covers a damaged
  // file, so the caller cannot tell which it was.
  EXPECT_EQ(call("import_vault", {{"profileId", "q"}, {"passphrase", "long enougH"}, {"bytes", bytes}}),
            rejected("wrong passphrase or the file was tampered with"));
  // "short" has five characters and the rule asks for at least eight.
  EXPECT_EQ(call("export_vault", {{"profileId", "p"}, {"passphrase", "short"}}),
            rejected("choose a backup passphrase (8+ characters)"));
}

TEST_F(FormCommands, CatalogAndDemo) {
  EXPECT_EQ(call("greet", {{"name", "Ada"}}), ok_json(R"("Hello, Ada! Veltrane native core is wired and on-device.")"));
  EXPECT_EQ(call("core_modules"), ok_json(R"({"modules":["core-store","core-crypto","core-catalog"]})"));
  EXPECT_EQ(call("catalog_search", {{"query", "kyc"}}),
            ok_json(R"([{"id":"sample.bank-kyc.v1","name":"Sample Bank KYC Form","kind":"WebForm",)"
                    R"("tags":["bank","kyc","finance","account"],"lang":"en"}])"));
  EXPECT_EQ(call("catalog_get", {{"entryId", "Sample.Passport.V1"}}), rejected("unknown form: Sample.Passport.V1"));
  const CommandReply entry = call("catalog_get", {{"entryId", "sample.aadhaar-hi.v1"}});
  EXPECT_EQ(entry.text.find(R"({"id":"sample.aadhaar-hi.v1","name":"नमूना आधार फॉर्म","kind":"Pdf",)"), 0u)
      << entry.text;

  const CommandReply filled = call("autofill_for", {{"profileId", "p"}, {"entryId", "sample.driving-licence.v1"}});
  EXPECT_NE(filled.text.find(R"("filled":[{"name":"Full name","ontology_key":"full_name","value":"Mara Quill"},)"),
            std::string::npos)
      << filled.text;

  // A raw byte body carries no keys.
  EXPECT_EQ(run(env, "greet", json()).kind, CommandReply::Kind::Reject);
  // A JSON null, as in the line before, has no keys to offer; real bytes get this more exact
  // message.
  EXPECT_EQ(*testing::call_command(env, CommandCall{"greet", Bytes{1, 2}}),
            rejected("invalid args `name` for command `greet`: command greet expected a value for key name but the IPC "
                     "call used a bytes payload"));
}

TEST_F(FormCommands, LockedVaultCommandsChangeNothing) {
  // Saved while still unlocked, so that the locked calls below have a real form and version to act
  // on. Without it they could fail for lack of data and the counts at the end would prove little.
  ASSERT_EQ(call("save_filled_form", {{"profileId", "p"}, {"entryId", "sample.passport.v1"}}).kind,
            CommandReply::Kind::Json);
  vault.set_unlocked(false);
  // These bytes are no complete backup or document. That does not matter, because the lock must
  // refuse the call before the body looks at them.
  const json some_bytes = {86, 84, 78};
  const std::vector<std::pair<std::string, json>> calls = {
      {"save_filled_form", {{"profileId", "p"}, {"entryId", "sample.passport.v1"}}},
      {"save_brought_form", {{"profileId", "p"}, {"name", "A"}, {"fieldsFilled", 1}, {"fieldsTotal", 1}, {"pdf", some_bytes}}},
      {"list_saved_forms", {{"profileId", "p"}}},
      {"saved_form_pdf", {{"instanceId", "p:sample.passport.v1"}, {"versionNo", 1}}},
      {"sign_form", {{"profileId", "p"}, {"entryId", "sample.passport.v1"}}},
      {"sign_saved_form", {{"instanceId", "p:sample.passport.v1"}}},
      {"form_signatures", {{"profileId", "p"}, {"entryId", "sample.passport.v1"}}},
      {"export_vault", {{"profileId", "p"}, {"passphrase", "long enough"}}},
      // The lock comes before the passphrase rule.
      {"export_vault", {{"profileId", "p"}, {"passphrase", "short"}}},
      {"import_vault", {{"profileId", "p"}, {"passphrase", "long enough"}, {"bytes", some_bytes}}},
      {"autofill_for", {{"profileId", "p"}, {"entryId", "sample.passport.v1"}}},
  };
  for (const auto& [name, args] : calls) {
    SCOPED_TRACE(name);
    // One exact text is expected throughout, so a call that slipped past the lock and failed for
    // another reason would be noticed.
    EXPECT_EQ(call(name, args), rejected(kLockedMessage));
  }
  // The store is read directly, as the lock is applied when a command is dispatched. One form, one
  // version and no signature is the state from before locking; a sign command that got through
  // would have added a signature.
  EXPECT_EQ(instances(), 1u);
  auto versions = vault.store().list_versions("p:sample.passport.v1");
  ASSERT_TRUE(versions);
  EXPECT_EQ(versions->size(), 1u);
  auto signatures = vault.store().list_signatures("p:sample.passport.v1");
  ASSERT_TRUE(signatures);
  EXPECT_TRUE(signatures->empty());

  // The state-free commands still answer.
  EXPECT_EQ(call("demo_autofill").kind, CommandReply::Kind::Json);
  // Catalog entries are not vault data, so they stay readable while the app is locked.
  EXPECT_EQ(call("catalog_get", {{"entryId", "sample.passport.v1"}}).kind, CommandReply::Kind::Json);
}

}  // namespace
}  // namespace vtn
