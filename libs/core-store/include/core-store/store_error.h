// The error of every Store operation, with its message text (for the desktop program)
// and its debug form (for the companion host's replies).
#pragma once

#include <string>
#include <variant>

#include "core-crypto/seal.h"

namespace vtn {

// An SQLite-layer failure: SQLite's own message text and its result code.
struct DbError {
  std::string text;  // e.g. "FOREIGN KEY constraint failed", "Query returned no rows"
  int code = 0;      // extended SQLite result code; 0 for "Query returned no rows"
};

struct Utf8Error {};

class StoreError {
 public:
  enum class Kind { Db, Crypto, Utf8 };

  static StoreError db(std::string text, int code);
  static StoreError crypto(CryptoError e);
  static StoreError utf8();

  Kind kind() const;
  const DbError* db_error() const { return std::get_if<DbError>(&v_); }
  const CryptoError* crypto_error() const { return std::get_if<CryptoError>(&v_); }

  // "db: {}", "crypto: {}", "decrypted value was not valid UTF-8"
  std::string message() const;
  // Db(...), "Crypto(Open)", "Crypto(Malformed)", "Utf8"
  std::string debug() const;

 private:
  std::variant<DbError, CryptoError, Utf8Error> v_;
};

}  // namespace vtn
