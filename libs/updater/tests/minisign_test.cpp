// Keys and signatures here are made by the real minisign program.
#include "updater/minisign.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core-crypto/base64.h"
#include "core-result/pass_on.h"
#include "error_printer.h"
#include "signer_fixture.h"

namespace vtn::updater {
namespace {

using testing::MinisignKeyPair;
using testing::Signers;

// Splits at '\n' and drops it. A final newline adds no empty line, so join(lines_of(text)) gives
// back a text that ends in a newline.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    // Without a further newline nl is npos, and the huge count is clamped by substr to the rest of
    // the text.
    lines.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Applies `change` to the decoded bytes of one base64 line of a .minisig text.
std::string edit_line_bytes(const std::string& minisig, std::size_t line, const std::function<void(Bytes&)>& change) {
  auto lines = lines_of(minisig);
  // at() throws if the text has too few lines, where plain indexing would read past the end.
  auto bytes = base64_decode(lines.at(line));
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a string. A failed decode still fails the running test.
  EXPECT_TRUE(bytes);
  if (!bytes) return minisig;
  change(*bytes);
  lines[line] = base64_encode(*bytes);
  return join(lines);
}

// Shares one set of key pairs across the suite. SetUp stops a test before its body when the keys
// could not be made, which the dereferencing helpers below rely on.
class Minisign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { signers_ = std::make_unique<Signers>(); }
  static void TearDownTestSuite() { signers_.reset(); }
  void SetUp() override { ASSERT_TRUE(signers_->ready()) << signers_->error; }

  static const MinisignKeyPair& publisher() { return *signers_->publisher; }
  static const MinisignKeyPair& stranger() { return *signers_->stranger; }
  static MinisignPublicKey publisher_key() { return *parse_public_key(publisher().public_key_setting()); }

  // The legacy flag picks between minisign's two signature forms: false signs a hash of the
  // content ("ED"), true signs the content itself ("Ed"). On failure the test is marked failed and
  // an empty text is returned, so the caller need not check.
  static std::string sign(const MinisignKeyPair& by, const std::string& content, bool legacy) {
    auto text = by.sign(content, "timestamp:1740823200\tfile:app", legacy);
    EXPECT_TRUE(text) << "minisign -S failed";
    return text.value_or("");
  }

  // Parses and then verifies under the publisher's key, whoever signed. A parse error is passed on
  // unchanged, so callers can tell by the error code which step refused.
  static std::expected<void, UpdateError> check(const std::string& minisig, const std::string& content) {
    const auto signature = parse_signature_file(minisig);
    if (!signature) return pass_on(signature);
    return verify_minisign(publisher_key(), *signature, as_bytes(content));
  }

  static inline std::unique_ptr<Signers> signers_;
};

// The same key must come out of the config setting, the bare base64 line and the whole key file.
TEST_F(Minisign, ReadsThePublicKeyInEachForm) {
  const std::string setting = publisher().public_key_setting();
  const auto from_setting = parse_public_key(setting);
  const auto from_line = parse_public_key(publisher().public_key_line());
  const auto from_file = parse_public_key(publisher().public_key_file());
  ASSERT_TRUE(from_setting) << from_setting.error().message;
  ASSERT_TRUE(from_line) << from_line.error().message;
  ASSERT_TRUE(from_file) << from_file.error().message;
  EXPECT_EQ(from_setting->key_id, from_line->key_id);
  EXPECT_EQ(from_setting->key, from_line->key);
  EXPECT_EQ(from_setting->key, from_file->key);
  // The comment minisign writes names the same key id.
  EXPECT_NE(publisher().public_key_file().find("public key " + key_id_text(from_setting->key_id) + "\n"),
            std::string::npos)
      << publisher().public_key_file();
}

TEST_F(Minisign, GoodSignaturesVerify) {
  const std::string content = testing::program_bytes("v1.0.7");
  for (const bool legacy : {false, true}) {
    const std::string minisig = sign(publisher(), content, legacy);
    const auto signature = parse_signature_file(minisig);
    ASSERT_TRUE(signature) << signature.error().message;
    // The form is read from the signature itself, as the caller does not pass it in.
    EXPECT_EQ(signature->prehashed, !legacy);
    EXPECT_EQ(signature->trusted_comment, "timestamp:1740823200\tfile:app");
    const auto verified = verify_minisign(publisher_key(), *signature, as_bytes(content));
    EXPECT_TRUE(verified) << (legacy ? "Ed: " : "ED: ") << verified.error().message;
  }
}

// Each tamper function receives a good signature text and its file, may edit the file in place,
// and returns the signature text to check. Where the key id is still the publisher's the expected
// error is VerificationFailed; KeyMismatch is for a foreign id.
TEST_F(Minisign, AnyChangeFailsVerification) {
  const std::string content = testing::program_bytes("v1.0.7");
  struct Case {
    std::string_view name;
    std::function<std::string(std::string& minisig, std::string& file)> tamper;  // may change either
    UpdateErrc expected;
  };
  // The decoded signature line is 74 bytes: two for the algorithm, eight for the key id from
  // offset 2, and 64 for the signature from offset 10. So b[40] lies inside the signature, and
  // editing it leaves the algorithm and key id intact.
  const std::vector<Case> cases{
      {"a flipped byte in the file",
       [](std::string& m, std::string& f) {
         f[f.size() / 2] = static_cast<char>(f[f.size() / 2] ^ 0x01);
         return m;
       },
       UpdateErrc::VerificationFailed},
      {"a flipped byte in the signature",
       [](std::string& m, std::string&) { return edit_line_bytes(m, 1, [](Bytes& b) { b[40] ^= 0x80; }); },
       UpdateErrc::VerificationFailed},
      {"a changed trusted comment",
       [](std::string& m, std::string&) {
         auto lines = lines_of(m);
         // The file's own signature does not cover this comment; the global signature on the last
         // line does, and so must catch the change.
         lines[2].back() = 'P';  // "file:apP"
         return join(lines);
       },
       UpdateErrc::VerificationFailed},
      {"a flipped byte in the global signature",
       [](std::string& m, std::string&) { return edit_line_bytes(m, 3, [](Bytes& b) { b[0] ^= 0x01; }); },
       UpdateErrc::VerificationFailed},
      {"a signature by another key",
       [&](std::string&, std::string& f) { return sign(stranger(), f, false); }, UpdateErrc::KeyMismatch},
      {"another key's signature under our key id",
       [&](std::string&, std::string& f) {
         const KeyId ours = publisher_key().key_id;
         // With our id copied over theirs the key id comparison passes, so the refusal has to come
         // from the signature check.
         return edit_line_bytes(sign(stranger(), f, false), 1,
                                [&](Bytes& b) { std::copy(ours.begin(), ours.end(), b.begin() + 2); });
       },
       UpdateErrc::VerificationFailed},
      {"a legacy signature relabelled as prehashed",
       [&](std::string&, std::string& f) {
         // Turns "Ed" into "ED". The verifier then checks against the file's hash, but the
         // signature was made over the file's raw bytes.
         return edit_line_bytes(sign(publisher(), f, true), 1, [](Bytes& b) { b[1] = 'D'; });
       },
       UpdateErrc::VerificationFailed},
  };
  for (const auto& c : cases) {
    // Runs every case from both forms. Cases that sign anew ignore the text they are given and fix
    // the form themselves.
    for (const bool legacy : {false, true}) {
      // A fresh copy each round, because the tamper function may change it and the next round
      // needs the good content.
      std::string file = content;
      std::string minisig = sign(publisher(), file, legacy);
      const std::string tampered = c.tamper(minisig, file);
      const auto result = check(tampered, file);
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().code, c.expected) << c.name << ": " << result.error().message;
    }
  }
}

TEST(KeyIdText, PrintsTheIdAsMinisignDoes) {
  // The id's bytes are printed last to first, as a little-endian number without leading zeros: the
  // final 0x08 becomes the first digit, "8".
  EXPECT_EQ(key_id_text({0x96, 0x8A, 0x53, 0x83, 0x5D, 0x26, 0x49, 0x08}), "849265D83538A96");
  EXPECT_EQ(key_id_text({0xAC, 0xF3, 0xF2, 0x37, 0x98, 0x11, 0xD3, 0x59}), "59D3119837F2F3AC");
  EXPECT_EQ(key_id_text({0x01, 0, 0, 0, 0, 0, 0, 0}), "1");
  EXPECT_EQ(key_id_text({}), "0");
}

TEST_F(Minisign, AnotherKeyIsNamedByItsKeyId) {
  const std::string content = testing::program_bytes("x");
  const auto result = check(sign(stranger(), content, false), content);
  ASSERT_FALSE(result);
  // Read from the stranger's public key, so the message must name the id of the key that really
  // signed.
  const std::string theirs = key_id_text(parse_public_key(stranger().public_key_line())->key_id);
  EXPECT_EQ(result.error().message, "the update was signed by another key (key id " + theirs + ", expected " +
                                        key_id_text(publisher_key().key_id) + ")");
}

// The manifest carries the whole four-line file wrapped once more in base64, so its signature line
// is base64 inside base64.
TEST_F(Minisign, TheManifestFieldIsBase64OfTheSignatureFile) {
  const std::string content = testing::program_bytes("m");
  const std::string minisig = sign(publisher(), content, false);
  const auto signature = parse_manifest_signature(testing::manifest_signature(minisig));
  ASSERT_TRUE(signature) << signature.error().message;
  EXPECT_TRUE(verify_minisign(publisher_key(), *signature, as_bytes(content)));

  // The file's text itself is not the field's form.
  const auto raw = parse_manifest_signature(minisig);
  ASSERT_FALSE(raw);
  EXPECT_EQ(raw.error().code, UpdateErrc::BadSignature);
  EXPECT_EQ(raw.error().message, "the update's signature is malformed: it is not base64 text");
}

TEST_F(Minisign, MalformedPublicKeysAreRefused) {
  const std::string line = publisher().public_key_line();
  const auto key_bytes = *base64_decode(line);
  // Drops the last byte, leaving 41 that still encode to good base64, so only the length is wrong.
  Bytes short_key(key_bytes.begin(), key_bytes.end() - 1);
  Bytes wrong_algorithm = key_bytes;
  // Key lines carry the algorithm "Ed"; "ED" marks prehashed signatures and is refused in a key.
  wrong_algorithm[1] = 'D';
  const std::string file = publisher().public_key_file();
  struct Case {
    std::string text;
    std::string_view message_end;
  };
  // A key line is 56 characters for 42 bytes. Its first 52 decode cleanly to 39 bytes, so the
  // length is at fault, while 55 plus "!" keeps the length and breaks the alphabet. The last case
  // wraps a whole key file in base64, as a setting may, with one line too many.
  const std::array<Case, 8> cases{{
      {"", "it is empty"},
      {"not base64!", "it is not base64 text"},
      {line.substr(0, 52), "it is neither a key line (42 bytes) nor a public-key file"},
      {base64_encode(short_key), "it is neither a key line (42 bytes) nor a public-key file"},
      {base64_encode(wrong_algorithm), "not an Ed25519 minisign key"},
      {"untrusted comment: x\n" + line.substr(0, 55) + "!\n", "the key line is not base64 text"},
      {"untrusted comment: x\n" + base64_encode(short_key) + "\n", "the key is 41 bytes, not 42"},
      {base64_encode(as_bytes(file + "RWQ=\n")), "text after the key line"},
  }};
  for (const auto& c : cases) {
    const auto key = parse_public_key(c.text);
    ASSERT_FALSE(key) << c.text;
    EXPECT_EQ(key.error().code, UpdateErrc::BadPublicKey);
    EXPECT_EQ(key.error().message, "the updater's public key is unusable: " + std::string(c.message_end)) << c.text;
  }
}

TEST_F(Minisign, MalformedSignaturesAreRefused) {
  const std::string good = sign(publisher(), "content", false);
  const auto lines = lines_of(good);
  // Swaps one line and keeps the other three intact, so the expected message can come only from
  // that line. The index must be below four.
  const auto with_line = [&](std::size_t i, std::string text) {
    auto copy = lines;
    copy[i] = std::move(text);
    return join(copy);
  };
  struct Case {
    std::string text;
    std::string_view message_end;
  };
  // The 74 bytes encode to 100 characters, so cutting one leaves 99, which is no whole number of
  // base64 groups. "%%%%" has a fitting length but characters outside the alphabet. The
  // edited-bytes cases encode again after the change, so they get past decoding and fail on length
  // or algorithm.
  const std::array<Case, 9> cases{{
      {"", "a signature file has four lines"},
      {lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n", "a signature file has four lines"},
      {with_line(0, "comment: x"), "the first line is not an untrusted comment"},
      {with_line(2, "trusted: x"), "the third line is not a trusted comment"},
      {with_line(1, lines[1].substr(1)), "the signature line is not base64 text"},
      {edit_line_bytes(good, 1, [](Bytes& b) { b.pop_back(); }), "the signature is 73 bytes, not 74"},
      {edit_line_bytes(good, 1, [](Bytes& b) { b[1] = 'x'; }), "unknown signature algorithm"},
      {with_line(3, "%%%%"), "the global signature is not base64 text"},
      {edit_line_bytes(good, 3, [](Bytes& b) { b.push_back(0); }), "the global signature is 65 bytes, not 64"},
  }};
  for (const auto& c : cases) {
    const auto signature = parse_signature_file(c.text);
    ASSERT_FALSE(signature) << c.text;
    EXPECT_EQ(signature.error().code, UpdateErrc::BadSignature);
    EXPECT_EQ(signature.error().message, "the update's signature is malformed: " + std::string(c.message_end));
  }
  // Windows line ends are read like Unix ones.
  std::string crlf;
  // Every line gets the ending, so a '\r' left on either base64 line would make the parse fail.
  for (const auto& l : lines) crlf += l + "\r\n";
  EXPECT_TRUE(parse_signature_file(crlf));
}

}  // namespace
}  // namespace vtn::updater
