#include "core-store/store_error.h"

#include <cstdio>
#include <utility>

namespace vtn {

namespace {

// A quoted, escaped copy of `s` for debug forms: quotation mark and backslash escaped, control
// characters as \n, \r, \t or \u{..}; everything else as it is.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[10];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

StoreError StoreError::db(std::string text, int code) {
  StoreError e;
  e.v_ = DbError{std::move(text), code};
  return e;
}

StoreError StoreError::crypto(CryptoError c) {
  StoreError e;
  e.v_ = c;
  return e;
}

StoreError StoreError::utf8() {
  StoreError e;
  e.v_ = Utf8Error{};
  return e;
}

StoreError::Kind StoreError::kind() const {
  switch (v_.index()) {
    case 0: return Kind::Db;
    case 1: return Kind::Crypto;
    default: return Kind::Utf8;
  }
}

std::string StoreError::message() const {
  if (const auto* d = db_error()) return "db: " + d->text;
  if (const auto* c = crypto_error()) return "crypto: " + std::string(vtn::message(*c));
  return "decrypted value was not valid UTF-8";
}

std::string StoreError::debug() const {
  if (const auto* d = db_error()) {
    // Code 0 is the store's own "no row" outcome; every other Db error carries SQLite's extended
    // result code (SQLITE_MISMATCH for a column of the wrong storage class) and message.
    if (d->code == 0) return "Db(QueryReturnedNoRows)";
    return "Db(SqliteFailure(code " + std::to_string(d->code) + ", " + quoted(d->text) + "))";
  }
  if (const auto* c = crypto_error()) return "Crypto(" + std::string(debug_name(*c)) + ")";
  return "Utf8";
}

}  // namespace vtn
