#include "native-host/request.h"

#include <limits>

namespace vtn::host {
namespace {

// Builds the value through nlohmann's own DOM builder and stops the parse once it goes too deep or holds
// too many values, before any further value is built.
class LimitedSax {
 public:
  explicit LimitedSax(Json& out) : dom_(out, false) {}

  bool null() { return counted() && dom_.null(); }
  bool boolean(bool v) { return counted() && dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return counted() && dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return counted() && dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return counted() && dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return counted() && dom_.string(v); }
  bool binary(Json::binary_t& v) { return counted() && dom_.binary(v); }
  bool key(Json::string_t& k) { return dom_.key(k); }
  bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  bool counted() { return ++values_ <= kMaxRequestValues; }
  bool enter() { return counted() && ++depth_ <= kMaxRequestDepth; }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t depth_ = 0;
  std::size_t values_ = 0;
};

const Json* find_key(const Json& request, std::string_view key) {
  if (!request.is_object()) return nullptr;
  const auto it = request.find(key);
  return it == request.end() ? nullptr : &*it;
}

}  // namespace

Json parse_request(std::string_view body) noexcept {
  // The parser takes a NUL byte for the end of input and skips a leading byte-order mark; neither belongs to
  // JSON text, so "{} NUL garbage" or a marked body must not pass as one value.
  if (body.find('\0') != std::string_view::npos || body.starts_with("\xEF\xBB\xBF")) return Json::object();
  try {
    Json value;
    LimitedSax sax(value);
    if (Json::sax_parse(body.begin(), body.end(), &sax, nlohmann::detail::input_format_t::json, true)) {
      return value;
    }
  } catch (...) {
    // nlohmann reports some failures by throwing; every failure means the same thing here.
  }
  return Json::object();
}

std::string text_key(const Json& request, std::string_view key) {
  const Json* v = find_key(request, key);
  return v && v->is_string() ? v->get_ref<const std::string&>() : std::string();
}

std::optional<std::uint64_t> count_key(const Json& request, std::string_view key) {
  const Json* v = find_key(request, key);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer()) {
    const auto i = v->get<std::int64_t>();
    if (i >= 0) return static_cast<std::uint64_t>(i);
  }
  return std::nullopt;
}

std::int64_t time_key(const Json& request, std::string_view key) {
  const Json* v = find_key(request, key);
  if (!v) return 0;
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? static_cast<std::int64_t>(u)
                                                                                      : 0;
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  return 0;
}

}  // namespace vtn::host
