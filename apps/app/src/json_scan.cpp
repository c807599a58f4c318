#include "json_scan.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vtn {
namespace {

using nlohmann::json;

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Scanner {
 public:
  Scanner(std::string_view text, ScanHandler& handler) : text_(text), h_(handler) {}

  bool run() {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    // Iterative, so no nesting depth can exhaust the stack.
    bool expect_value = true;
    while (true) {
      if (expect_value) {
        const Value v = value();
        if (v == Value::Bad) return false;
        if (v == Value::Opened) {
          if (containers_.back() && !key()) return false;
          continue;
        }
        expect_value = false;
      }
      skip_ws();
      // nlohmann takes a NUL byte where a token would start as the end of the input, and ignores what follows.
      if (containers_.empty()) return at_end() || text_[pos_] == '\0';
      if (at_end()) return false;
      const char c = text_[pos_];
      const bool in_object = containers_.back();
      if (c == ',') {
        ++pos_;
        if (in_object && !key()) return false;
        expect_value = true;
      } else if (c == (in_object ? '}' : ']')) {
        ++pos_;
        containers_.pop_back();
        if (!(in_object ? h_.end_object() : h_.end_array())) return false;
      } else {
        return false;
      }
    }
  }

 private:
  enum class Value : std::uint8_t { Bad, Whole, Opened };

  bool at_end() const { return pos_ >= text_.size(); }
  void skip_ws() {
    while (!at_end() && is_ws(text_[pos_])) ++pos_;
  }
  static Value whole(bool ok) { return ok ? Value::Whole : Value::Bad; }

  // One value, or the opening of a container that has something in it (its content and end come through run()).
  Value value() {
    skip_ws();
    if (at_end()) return Value::Bad;
    const char c = text_[pos_];
    if (c == '{' || c == '[') {
      const bool object = c == '{';
      ++pos_;
      if (!(object ? h_.start_object(static_cast<std::size_t>(-1)) : h_.start_array(static_cast<std::size_t>(-1)))) {
        return Value::Bad;
      }
      skip_ws();
      if (!at_end() && text_[pos_] == (object ? '}' : ']')) {
        ++pos_;
        return whole(object ? h_.end_object() : h_.end_array());
      }
      containers_.push_back(object);
      return Value::Opened;
    }
    if (c == '"') {
      const std::size_t start = pos_;
      if (!string()) return Value::Bad;
      std::string s;
      if (h_.wants_value() && !decode(text_.substr(start, pos_ - start), s)) return Value::Bad;
      return whole(h_.string(s));
    }
    if (c == '-' || is_digit(c)) return whole(number());
    for (const std::string_view literal :
         {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
      if (text_.substr(pos_, literal.size()) == literal) {
        pos_ += literal.size();
        return whole(literal == "null" ? h_.null() : h_.boolean(literal == "true"));
      }
    }
    return Value::Bad;
  }

  // A key and its colon.
  bool key() {
    skip_ws();
    if (at_end() || text_[pos_] != '"') return false;
    const std::size_t start = pos_;
    if (!string()) return false;
    std::string k;
    if (h_.wants_key()) {
      const std::string_view raw = text_.substr(start + 1, pos_ - start - 2);
      if (raw.find('\\') == std::string_view::npos) {
        k.assign(raw);
      } else if (!decode(text_.substr(start, pos_ - start), k)) {
        return false;
      }
    }
    if (!h_.key(k)) return false;
    skip_ws();
    if (at_end() || text_[pos_] != ':') return false;
    ++pos_;
    return true;
  }

  // The text of a checked string token (quotes included), by nlohmann itself.
  static bool decode(std::string_view token, std::string& out) {
    const json v = json::parse(token, nullptr, false);
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
  }

  std::uint8_t byte(std::size_t i) const { return static_cast<std::uint8_t>(text_[i]); }
  bool continuation(std::size_t i, std::uint8_t lo = 0x80, std::uint8_t hi = 0xBF) const {
    return i < text_.size() && byte(i) >= lo && byte(i) <= hi;
  }

  int hex4(std::size_t i) const {
    if (i + 4 > text_.size()) return -1;
    int v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int d = hex_value(text_[i + k]);
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  }

  // From the opening quote past the closing one, with nlohmann's rules: escapes, no control characters,
  // well-formed UTF-8.
  bool string() {
    ++pos_;
    while (!at_end()) {
      const std::uint8_t b = byte(pos_);
      if (b == '"') {
        ++pos_;
        return true;
      }
      if (b == '\\') {
        if (pos_ + 1 >= text_.size()) return false;
        const char e = text_[pos_ + 1];
        if (e == 'u') {
          const int cp = hex4(pos_ + 2);
          if (cp < 0) return false;
          pos_ += 6;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u") return false;
            const int low = hex4(pos_ + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            pos_ += 6;
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
          }
          continue;
        }
        if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) return false;
        pos_ += 2;
        continue;
      }
      if (b < 0x20) return false;
      if (b < 0x80) {
        ++pos_;
        continue;
      }
      std::size_t n = 0;
      if (b >= 0xC2 && b <= 0xDF) {
        n = continuation(pos_ + 1) ? 2 : 0;
      } else if (b == 0xE0) {
        n = continuation(pos_ + 1, 0xA0, 0xBF) && continuation(pos_ + 2) ? 3 : 0;
      } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
        n = continuation(pos_ + 1) && continuation(pos_ + 2) ? 3 : 0;
      } else if (b == 0xED) {
        n = continuation(pos_ + 1, 0x80, 0x9F) && continuation(pos_ + 2) ? 3 : 0;
      } else if (b == 0xF0) {
        n = continuation(pos_ + 1, 0x90, 0xBF) && continuation(pos_ + 2) && continuation(pos_ + 3) ? 4 : 0;
      } else if (b >= 0xF1 && b <= 0xF3) {
        n = continuation(pos_ + 1) && continuation(pos_ + 2) && continuation(pos_ + 3) ? 4 : 0;
      } else if (b == 0xF4) {
        n = continuation(pos_ + 1, 0x80, 0x8F) && continuation(pos_ + 2) && continuation(pos_ + 3) ? 4 : 0;
      }
      if (n == 0) return false;
      pos_ += n;
    }
    return false;
  }

  bool digits() {
    const std::size_t start = pos_;
    while (!at_end() && is_digit(text_[pos_])) ++pos_;
    return pos_ > start;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?; a wanted one is read by nlohmann itself.
  bool number() {
    const std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    if (at_end()) return false;
    if (text_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    if (!at_end() && text_[pos_] == '.') {
      ++pos_;
      if (!digits()) return false;
    }
    if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
    }
    const std::string_view token = text_.substr(start, pos_ - start);
    const std::string_view magnitude = token.substr(token[0] == '-' ? 1 : 0);
    // Up to 18 digits is an integer whatever they are; anything else nlohmann reads itself, since it refuses a
    // number too large for a double.
    if (magnitude.size() <= 18 && std::ranges::all_of(magnitude, is_digit)) {
      if (!h_.wants_value()) return h_.number_integer(0);
      std::int64_t n = 0;
      for (const char c : magnitude) n = n * 10 + (c - '0');
      if (token[0] == '-') return h_.number_integer(-n);
      return h_.number_unsigned(static_cast<std::uint64_t>(n));
    }
    const json v = json::parse(token, nullptr, false);
    if (v.is_discarded()) return false;
    if (!h_.wants_value()) return h_.number_integer(0);
    if (v.is_number_unsigned()) return h_.number_unsigned(v.get<std::uint64_t>());
    if (v.is_number_integer()) return h_.number_integer(v.get<std::int64_t>());
    if (v.is_number_float()) return h_.number_float(v.get<double>(), std::string(token));
    return false;
  }

  std::string_view text_;
  ScanHandler& h_;
  std::size_t pos_ = 0;
  std::vector<bool> containers_;  // true: an object
};

}  // namespace

bool scan_json(std::string_view text, ScanHandler& handler) { return Scanner(text, handler).run(); }

}  // namespace vtn
