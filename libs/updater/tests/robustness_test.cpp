// Readers of outside input on many damaged variants of good input (a fixed seed, so every run is the
// same): nothing crashes, and damage is never accepted as something it is not.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "signer_fixture.h"
#include "updater/manifest.h"
#include "updater/minisign.h"

namespace vtn::updater {
namespace {

// One random edit: a flipped bit, a removed or repeated slice, an inserted byte, or a cut.
std::string damage(std::string s, std::mt19937& rng) {
  const auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  const std::size_t at = pick(s.size());
  switch (rng() % 5) {
    case 0:
      if (!s.empty()) s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8)));
      break;
    case 1:
      s.erase(at, 1 + pick(8));
      break;
    case 2:
      s.insert(at, s.substr(at, 1 + pick(8)));
      break;
    case 3:
      s.insert(at, 1, static_cast<char>(rng() & 0xff));
      break;
    default:
      s.resize(at);
  }
  return s;
}

std::string damaged(const std::string& s, std::mt19937& rng) {
  std::string out = damage(s, rng);
  for (auto extra = rng() % 3; extra > 0; --extra) out = damage(out, rng);
  return out;
}

TEST(Robustness, DamagedManifestsNeverOfferAnOlderOrIncompleteUpdate) {
  const std::string good =
      R"({"version":"1.0.10-rc.1","notes":"N\u00e9w","pub_date":"2025-03-01T10:00:00Z","platforms":)"
      R"({"linux-x86_64":{"url":"https://u.example/app","signature":"c2ln"},"x":{"url":1}}})";
  const Version current = *parse_version("1.0.6");
  std::mt19937 rng(20250301);
  int offered_count = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = damaged(good, rng);
    const auto manifest = parse_manifest(text, "linux-x86_64");
    if (!manifest) {
      EXPECT_FALSE(manifest.error().message.empty());
      continue;
    }
    const auto offered = offered_update(*manifest, current, "linux-x86_64");
    if (!offered || !*offered) continue;
    ++offered_count;
    const auto v = parse_version((*offered)->version);
    ASSERT_TRUE(v) << text;
    EXPECT_TRUE(is_newer(*v, current)) << text;
    EXPECT_FALSE((*offered)->url.empty()) << text;
    EXPECT_FALSE((*offered)->signature.empty()) << text;
  }
  EXPECT_GT(offered_count, 0);  // the damage left some manifests whole enough to offer
}

class SignatureRobustness : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(signers_.ready()) << signers_.error; }
  testing::Signers signers_;
};

// A damaged signature verifies only when the damage missed everything it signs (an untrusted comment).
TEST_F(SignatureRobustness, DamageIsNeverAcceptedAsAnotherSignature) {
  const std::string file = testing::program_bytes("1.0.7");
  const std::string minisig = *signers_.publisher->sign(file, "timestamp:1740823200\tfile:app");
  const MinisignPublicKey key = *parse_public_key(signers_.publisher->public_key_setting());
  const MinisignSignature original = *parse_signature_file(minisig);
  const std::string field = testing::manifest_signature(minisig);
  std::mt19937 rng(7);

  int verified_count = 0;
  for (int i = 0; i < 4000; ++i) {
    for (const bool as_field : {false, true}) {
      const std::string text = damaged(as_field ? field : minisig, rng);
      const auto sig = as_field ? parse_manifest_signature(text) : parse_signature_file(text);
      if (!sig) continue;
      if (!verify_minisign(key, *sig, as_bytes(file))) continue;
      ++verified_count;
      EXPECT_EQ(sig->signature, original.signature) << text;
      EXPECT_EQ(sig->trusted_comment, original.trusted_comment) << text;
      EXPECT_EQ(sig->global_signature, original.global_signature) << text;
    }
  }
  EXPECT_GT(verified_count, 0);  // some edits only touched the untrusted comment

  for (int i = 0; i < 2000; ++i) {
    const std::string other = damaged(file, rng);
    if (other == file) continue;
    EXPECT_FALSE(verify_minisign(key, original, as_bytes(other)));
  }
  for (int i = 0; i < 4000; ++i) {
    const auto other_key = parse_public_key(damaged(signers_.publisher->public_key_setting(), rng));
    if (!other_key || other_key->key == key.key) continue;
    EXPECT_FALSE(verify_minisign(*other_key, original, as_bytes(file)));
  }
}

}  // namespace
}  // namespace vtn::updater
