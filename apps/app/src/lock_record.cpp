#include "lock_record.h"

// SHA256_Init and friends are marked deprecated in OpenSSL 3 but are its only allocation-free way
// to run many short digests in a row (see hash_passphrase).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>
#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "core-crypto/seal.h"

namespace vtn {

std::string lock_file_json(const LockFile& record) {
  nlohmann::ordered_json j;
  j["salt"] = record.salt;
  j["hash"] = record.hash;
  j["iters"] = record.iters;
  return j.dump(2);
}

namespace {

using nlohmann::json;

// One pass over the text that reads the three keys at the top level and notices a key given
// twice, which a DOM parse would silently collapse.
class LockRecordReader final : public nlohmann::json_sax<json> {
 public:
  std::optional<std::string> salt, hash;
  std::optional<std::uint32_t> iters;
  std::string error;

  bool null() override { return scalar("null"); }
  bool boolean(bool) override { return scalar("a boolean"); }
  bool number_integer(number_integer_t v) override {
    if (field_ == Field::Iters && v >= 0 && v <= std::numeric_limits<std::uint32_t>::max()) {
      iters = static_cast<std::uint32_t>(v);
      return consumed();
    }
    return scalar(v < 0 ? "a negative integer" : "an integer");
  }
  bool number_unsigned(number_unsigned_t v) override {
    if (field_ == Field::Iters && v <= std::numeric_limits<std::uint32_t>::max()) {
      iters = static_cast<std::uint32_t>(v);
      return consumed();
    }
    return scalar(field_ == Field::Iters ? "an integer above 4294967295" : "an integer");
  }
  bool number_float(number_float_t, const string_t&) override { return scalar("a number with a fraction or exponent"); }
  bool string(string_t& v) override {
    if (field_ == Field::Salt) {
      salt = std::move(v);
      return consumed();
    }
    if (field_ == Field::Hash) {
      hash = std::move(v);
      return consumed();
    }
    return scalar("a string");
  }
  bool binary(binary_t&) override { return scalar("binary data"); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      ++depth_;
      return true;
    }
    if (!container("an object")) return false;
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return fail("the lock record must be a JSON object, found an array");
    if (!container("an array")) return false;
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ != 1) return true;
    field_ = Field::Other;
    if (k == "salt") field_ = Field::Salt;
    if (k == "hash") field_ = Field::Hash;
    if (k == "iters") field_ = Field::Iters;
    if (field_ != Field::Other && seen(field_)) return fail("duplicate key `" + k + "` in the lock record");
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    return fail("the lock record is not valid JSON (syntax error at byte " + std::to_string(position) + ")");
  }

 private:
  enum class Field { None, Salt, Hash, Iters, Other };
  Field field_ = Field::None;
  int depth_ = 0;

  bool seen(Field f) const {
    return (f == Field::Salt && salt) || (f == Field::Hash && hash) || (f == Field::Iters && iters);
  }
  static std::string_view name(Field f) {
    switch (f) {
      case Field::Salt: return "salt";
      case Field::Hash: return "hash";
      case Field::Iters: return "iters";
      default: return "";
    }
  }
  static std::string_view expected_kind(Field f) {
    return f == Field::Iters ? "an integer from 0 to 4294967295" : "a string";
  }
  bool fail(std::string text) {
    if (error.empty()) error = std::move(text);
    return false;
  }
  bool consumed() {
    field_ = Field::None;
    return true;
  }
  // A value at the top level or for a key we read is a type error; others are ignored.
  bool scalar(std::string_view found) {
    if (depth_ == 0) return fail("the lock record must be a JSON object, found " + std::string(found));
    return container(found);
  }
  bool container(std::string_view found) {
    if (depth_ == 1 && field_ != Field::Other && field_ != Field::None) {
      return fail("invalid type for key `" + std::string(name(field_)) + "` in the lock record: expected " +
                  std::string(expected_kind(field_)) + ", found " + std::string(found));
    }
    if (depth_ == 1) field_ = Field::None;
    return true;
  }
};

}  // namespace

std::expected<LockFile, std::string> parse_lock_file(std::string_view text) {
  LockRecordReader reader;
  bool ok = false;
  try {
    ok = json::sax_parse(text.begin(), text.end(), &reader);
  } catch (const std::exception&) {
    ok = false;  // the reader returns false on every fault, so this is only a safety net
  }
  if (!ok) {
    return std::unexpected(reader.error.empty() ? std::string("the lock record is not valid JSON") : reader.error);
  }
  for (auto [present, key] : {std::pair{reader.salt.has_value(), "salt"}, std::pair{reader.hash.has_value(), "hash"},
                              std::pair{reader.iters.has_value(), "iters"}}) {
    if (!present) return std::unexpected(std::string("missing key `") + key + "` in the lock record");
  }
  return LockFile{std::move(*reader.salt), std::move(*reader.hash), *reader.iters};
}

namespace {

constexpr std::size_t kDigestLen = 32;
constexpr std::size_t kHexLen = 64;

void to_hex(const unsigned char* digest, char* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < kDigestLen; ++i) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
}

}  // namespace

std::string hash_passphrase(std::string_view salt, std::string_view passphrase, std::uint32_t iters) {
  // The direct SHA-256 calls on a context on the stack: OpenSSL 3.0's EVP layer frees and
  // allocates its digest state on every re-initialisation, which 100,000 rounds would pay for.
  SHA256_CTX ctx;
  std::array<unsigned char, kDigestLen> digest{};
  std::array<char, kHexLen> hex{};
  const unsigned char zero = 0;
  bool ok = SHA256_Init(&ctx) == 1 && SHA256_Update(&ctx, salt.data(), salt.size()) == 1 &&
            SHA256_Update(&ctx, &zero, 1) == 1 && SHA256_Update(&ctx, passphrase.data(), passphrase.size()) == 1 &&
            SHA256_Final(digest.data(), &ctx) == 1;
  to_hex(digest.data(), hex.data());
  for (std::uint32_t round = 1; ok && round < iters; ++round) {
    ok = SHA256_Init(&ctx) == 1 && SHA256_Update(&ctx, hex.data(), hex.size()) == 1 &&
         SHA256_Final(digest.data(), &ctx) == 1;
    to_hex(digest.data(), hex.data());
  }
  if (!ok) crypto_fatal("sha256 failed");
  std::string result(hex.data(), hex.size());
  OPENSSL_cleanse(&ctx, sizeof ctx);
  OPENSSL_cleanse(digest.data(), digest.size());
  OPENSSL_cleanse(hex.data(), hex.size());
  return result;
}

bool hashes_equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vtn
