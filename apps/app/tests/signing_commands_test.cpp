/*
 * Checks that signing a saved form stores a signature that can be verified from the stored record
 * and the form's digest. The tests save forms into a temporary vault at chosen times, sign through
 * sign_form or sign_saved_form, and read the rows back with form_signatures. The expected digest
 * is computed again from the stored values, and OpenSSL checks the signature over a statement
 * assembled here by hand, so a changed byte layout shows up. A form must have a saved, readable
 * version before it can be signed; the last tests cover the refusals.
 */
#include "signing_commands.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <map>
#include <memory>
#include <regex>
#include <string>

#include "core-crypto/hex.h"
#include "core-crypto/seal.h"
#include "core-crypto/signing.h"
#include "core-store/store.h"
#include "core-text/ascii.h"
#include "forms_fixture.h"
#include "saved_forms.h"

namespace vtn {
namespace {

using testing::at;
using testing::TestVault;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// value() throws when the text does not decode, so malformed hex fails the test instead of passing
// on as empty bytes.
Bytes unhex(const std::string& text) { return hex_decode(text).value(); }

// The signed statement rebuilt by hand: digest text, 0x00, public key, time big-endian, "Individual", 0x00.
Bytes statement_bytes(const std::string& doc_hash, const Bytes& public_key, std::uint64_t signed_at) {
  // The digest goes in as its 64 hex characters, not as 32 raw bytes. With a 32-byte key the
  // statement has 64 + 1 + 32 + 8 + 10 + 1 = 116 bytes.
  Bytes out(doc_hash.begin(), doc_hash.end());
  out.push_back(0);
  out.insert(out.end(), public_key.begin(), public_key.end());
  // The highest byte goes first, and the cast keeps the low eight bits of each shift. The time
  // 1700000123 is 0x6553F17B, so it gives 00 00 00 00 65 53 F1 7B.
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(signed_at >> shift));
  const std::string claim = "Individual";
  out.insert(out.end(), claim.begin(), claim.end());
  out.push_back(0);
  return out;
}

// An independent Ed25519 check with OpenSSL, from the hex texts the vault keeps.
bool verifies(const std::string& signer_public_hex, const std::string& signature_hex, const Bytes& message) {
  const Bytes pub = unhex(signer_public_hex);
  const Bytes sig = unhex(signature_hex);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub.data(), pub.size()), EVP_PKEY_free);
  // OpenSSL returns null for a key of the wrong length, which counts here as not verified.
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 does its own hashing. OpenSSL also takes the
  // message for it in one call, not in pieces.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // A failed call can return a negative number, which would read as true if converted to bool, so
  // only 1 counts as verified.
  return EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), message.data(), message.size()) == 1;
}

class Signing : public ::testing::Test {
 protected:
  // The quotes in the name have to be escaped in the JSON that is hashed, so the digest checks
  // cover escaping too.
  void SetUp() override { vault.add_profile("p1", {{"full_name", "Mara \"Q\" Quill"}, {"date_of_birth", "1990-01-01"}}); }

  // Hashes the JSON of the values the store gives back for that version. A failed load is recorded
  // and hashing goes on with an empty map, so the caller's comparison fails as well.
  std::string expected_hash(const std::string& instance, std::int64_t version) {
    auto values = vault.store().load_version_values(instance, version);
    EXPECT_TRUE(values);
    return sha256_hex(as_bytes(values_json(values.value_or(std::map<std::string, std::string>{}))));
  }

  // On an error this records a failure and gives an empty list, so callers check the size before
  // they take an element.
  std::vector<SignatureRecord> rows(const std::string& profile, const std::string& entry) {
    auto list = form_signatures(vault.state(), profile, entry);
    EXPECT_TRUE(list) << list.error();
    return list.value_or(std::vector<SignatureRecord>{});
  }

  TestVault vault;
};

TEST_F(Signing, SignsTheLatestVersionVerifiably) {
  // Three saves make versions 1 to 3, so the result shows that the newest is the one signed.
  for (std::int64_t t : {10, 20, 30}) ASSERT_TRUE(save_filled_form(at(vault.state(), t), "p1", "sample.passport.v1"));
  const std::int64_t now = 1'700'000'123;
  auto signed_form = sign_form(at(vault.state(), now), "p1", "sample.passport.v1");
  ASSERT_TRUE(signed_form) << signed_form.error();

  const std::string public_hex = hex_encode_32(signing_key_from_seed(testing::key_of(0x22)).public_key());
  EXPECT_EQ(*signed_form, (SignResult{3, public_hex, expected_hash("p1:sample.passport.v1", 3)}));
  EXPECT_EQ(to_json(*signed_form).dump(),
            R"({"version_no":3,"signer_public":")" + public_hex + R"(","doc_hash":")" + signed_form->doc_hash + R"("})");

  const auto stored = rows("p1", "sample.passport.v1");
  ASSERT_EQ(stored.size(), 1u);
  const SignatureRecord& sig = stored.front();
  EXPECT_EQ(sig.version_no, 3);
  EXPECT_EQ(sig.signer_public, public_hex);
  EXPECT_EQ(sig.alg, "ed25519");
  EXPECT_TRUE(std::regex_match(sig.signature, std::regex("[0-9a-f]{128}")));
  EXPECT_TRUE(std::regex_match(sig.signer_public, std::regex("[0-9a-f]{64}")));
  // The stored time is the signed time: the record alone is enough to check the signature.
  EXPECT_EQ(sig.created_at, now);
  const Bytes message = statement_bytes(signed_form->doc_hash, unhex(public_hex), static_cast<std::uint64_t>(sig.created_at));
  EXPECT_TRUE(verifies(sig.signer_public, sig.signature, message));
  // A time one second later must not verify, which shows that the time is part of what was signed.
  EXPECT_FALSE(verifies(sig.signer_public, sig.signature, statement_bytes(signed_form->doc_hash, unhex(public_hex), now + 1)));
}

TEST_F(Signing, ResigningReplacesTheRowAndNewVersionsAddRows) {
  ASSERT_TRUE(save_filled_form(at(vault.state(), 1), "p1", "sample.passport.v1"));
  auto a = sign_form(at(vault.state(), 100), "p1", "sample.passport.v1");
  auto b = sign_form(at(vault.state(), 200), "p1", "sample.passport.v1");
  ASSERT_TRUE(a && b);
  // The result carries no time, so both signings compare equal although the stored row moves from
  // 100 to 200.
  EXPECT_EQ(*a, *b);
  auto once = rows("p1", "sample.passport.v1");
  ASSERT_EQ(once.size(), 1u);
  EXPECT_EQ(once.front().created_at, 200);

  // A changed value gives version 2 a digest of its own; the form is then signed by its instance
  // id, which joins profile and entry with a colon.
  ASSERT_TRUE(vault.store().upsert_data_point("p1", DataPoint{"nationality", "Iceland"}));
  ASSERT_TRUE(save_filled_form(at(vault.state(), 300), "p1", "sample.passport.v1"));
  auto c = sign_saved_form(at(vault.state(), 400), "p1:sample.passport.v1");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->version_no, 2);
  EXPECT_NE(c->doc_hash, a->doc_hash);
  auto both = rows("p1", "sample.passport.v1");
  ASSERT_EQ(both.size(), 2u);
  // Rows come newest version first, so the older signature, still dated 200, is second.
  EXPECT_EQ(both[0].version_no, 2);
  EXPECT_EQ(both[1].version_no, 1);
  EXPECT_EQ(to_json(both[1]).dump(), R"({"version_no":1,"signer_public":")" + a->signer_public + R"(","signature":")" +
                                         both[1].signature + R"(","alg":"ed25519","created_at":200})");
}

TEST_F(Signing, BroughtFormHashCoversValuesNotTheDocument) {
  ASSERT_TRUE(save_brought_form(at(vault.state(), 1), "p1", "Lease", 4, 9, bytes_of("%PDF-first")));
  auto first = sign_saved_form(at(vault.state(), 2), "p1:brought:lease");
  ASSERT_TRUE(save_brought_form(at(vault.state(), 3), "p1", "Lease", 4, 9, bytes_of("%PDF-changed")));
  auto second = sign_saved_form(at(vault.state(), 4), "p1:brought:lease");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->version_no, 2);
  // The two documents differ but the stored values do not, so the digests match although the
  // versions are 1 and 2.
  EXPECT_EQ(first->doc_hash, second->doc_hash);
  // The hashed text has its keys in sorted order and holds the counts as strings; changing either
  // would change the digest.
  EXPECT_EQ(first->doc_hash, sha256_hex(as_bytes(R"({"fields_filled":"4","fields_total":"9","name":"Lease"})")));
}

TEST_F(Signing, NothingToSign) {
  EXPECT_EQ(sign_form(at(vault.state(), 1), "p1", "sample.passport.v1"),
            std::unexpected(std::string("no saved version to sign \u2014 save the form first")));
  EXPECT_EQ(sign_saved_form(at(vault.state(), 1), "p1:nothing"), std::unexpected(std::string("no saved version to sign")));
  // An instance row without a version is just as unsigned.
  ASSERT_TRUE(vault.store().create_instance("p1:brought:bare", "p1", "Bare", 1));
  EXPECT_EQ(sign_saved_form(at(vault.state(), 1), "p1:brought:bare"), std::unexpected(std::string("no saved version to sign")));
  // A refused signing must leave no row behind.
  auto none = vault.store().list_signatures("p1:brought:bare");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(rows("p1", "never.saved").empty());
}

TEST_F(Signing, UnreadableVersionIsNotSigned) {
  ASSERT_TRUE(save_filled_form(at(vault.state(), 1), "p1", "sample.passport.v1"));
  // A second state over the same folder, with the same signing seed but a store opened under
  // another key, so the version exists and its values do not decrypt.
  AppState other(vault.state().data_dir, vault.reopen_with_key(testing::key_of(0x99)), testing::key_of(0x22));
  {
    // The flag is written under its mutex, and the inner block releases the lock before sign_form
    // runs.
    std::scoped_lock lock(other.unlocked->mutex);
    other.unlocked->value = true;
  }
  EXPECT_EQ(sign_form(at(other, 2), "p1", "sample.passport.v1"),
            std::unexpected(std::string("crypto: decryption failed (wrong key or tampered data)")));
  EXPECT_TRUE(rows("p1", "sample.passport.v1").empty());
}

}  // namespace
}  // namespace vtn
