#include "core-store/values_json.h"

#include <cstddef>
#include <exception>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace vtn {

namespace {

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;  // everything else, non-ASCII included, as its own bytes
        }
    }
  }
  out += '"';
}

// SAX reader for the values JSON: exactly one object whose members are all strings. Anything else
// (another top-level value, a nested value, a number, a syntax error) stops the parse.
class ValuesReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::map<std::string, std::string> values;

  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  bool number_integer(number_integer_t) override { return false; }
  bool number_unsigned(number_unsigned_t) override { return false; }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool binary(binary_t&) override { return false; }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool start_object(std::size_t) override {
    if (depth_ != 0 || seen_object_) return false;
    depth_ = 1;
    seen_object_ = true;
    return true;
  }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool string(string_t& v) override {
    if (depth_ != 1) return false;
    values.insert_or_assign(std::move(key_), std::move(v));  // a repeated key: the last one wins
    key_.clear();
    return true;
  }
  bool end_object() override {
    depth_ = 0;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  int depth_ = 0;
  bool seen_object_ = false;
  std::string key_;
};

}  // namespace

std::string values_json(const std::map<std::string, std::string>& values) {
  // std::map<std::string, ...> orders keys by std::string's compare: unsigned byte order.
  std::string out = "{";
  bool first = true;
  for (const auto& [k, v] : values) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, k);
    out += ':';
    append_json_string(out, v);
  }
  out += '}';
  return out;
}

std::expected<std::map<std::string, std::string>, StoreError> parse_values_json(const Bytes& plain) {
  std::string_view text(reinterpret_cast<const char*>(plain.data()), plain.size());
  // nlohmann skips a leading byte-order mark; a standard JSON reader does not, and neither do we.
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(StoreError::utf8());
  ValuesReader reader;
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) return std::unexpected(StoreError::utf8());
  return std::move(reader.values);
}

}  // namespace vtn
