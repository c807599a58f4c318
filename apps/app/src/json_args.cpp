#include "json_args.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "json_scan.h"

namespace vtn {
namespace {

using nlohmann::json;

constexpr std::string_view kNotJson = "the call's body is not valid JSON";

// The value found under a wanted key: a byte array is taken as bytes (or the reason it cannot be), else kept.
void take_found(PickedArg& arg, ArgKind kind, json v) {
  arg.found = true;
  if (kind == ArgKind::ByteArray) {
    arg.bytes = take_bytes(v);
  } else {
    arg.value = std::move(v);
  }
}

// Events of the one-pass scan (json_scan.h). Depth counts the containers open; the top-level object's values
// are at depth 1, the elements of a byte array being read at depth 2.
class Picker final : public ScanHandler {
 public:
  Picker(std::span<const std::string_view> keys, std::span<const ArgKind> kinds, std::span<PickedArg> out)
      : keys_(keys), kinds_(kinds), out_(out) {}

  bool null() override {
    return scalar([] { return json(nullptr); });
  }
  bool boolean(bool v) override {
    return scalar([v] { return json(v); });
  }
  bool number_integer(number_integer_t v) override {
    return scalar([v] { return json(v); });
  }
  bool number_unsigned(number_unsigned_t v) override {
    return scalar([v] { return json(v); });
  }
  bool number_float(number_float_t v, const string_t&) override {
    return scalar([v] { return json(v); });
  }
  bool string(string_t& v) override {
    return scalar([&v] { return json(std::move(v)); });
  }
  bool binary(binary_t&) override {
    return scalar([] { return json::binary({}); });
  }

  bool start_object(std::size_t) override {
    if (depth_ == 0) top_object_ = true;
    container(json::object());
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (at_wanted_value() && kind_of_slot(slot_) == ArgKind::ByteArray) {
      reading_ = slot_;
      slot_ = -1;
      bytes_.clear();
      bytes_error_.clear();
      index_ = 0;
    } else {
      container(json::array());
    }
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    if (reading_ >= 0 && depth_ == 1) {
      PickedArg& arg = out_[static_cast<std::size_t>(reading_)];
      arg.found = true;
      if (bytes_error_.empty()) {
        arg.bytes = std::move(bytes_);
      } else {
        arg.bytes = std::unexpected(std::move(bytes_error_));
      }
      bytes_ = {};
      bytes_error_.clear();
      reading_ = -1;
    }
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1 && top_object_) {
      slot_ = -1;
      for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == k) slot_ = static_cast<int>(i);
      }
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool wants_value() const override { return at_byte_element() || at_wanted_value(); }
  bool wants_key() const override { return depth_ == 1 && top_object_; }

 private:
  ArgKind kind_of_slot(int slot) const { return kinds_[static_cast<std::size_t>(slot)]; }
  bool at_wanted_value() const { return depth_ == 1 && top_object_ && slot_ >= 0; }
  bool at_byte_element() const { return reading_ >= 0 && depth_ == 2; }

  template <class Make>
  bool scalar(Make make) {
    if (at_byte_element()) {
      element(make());
    } else if (at_wanted_value()) {
      place(make());
    }
    return true;
  }

  // An object, or an array that is not read as bytes, starting: only its kind can matter.
  void container(json empty) {
    if (at_byte_element()) {
      element(empty);
    } else if (at_wanted_value()) {
      place(std::move(empty));
    }
  }

  void place(json v) {
    take_found(out_[static_cast<std::size_t>(slot_)], kind_of_slot(slot_), std::move(v));
    slot_ = -1;
  }

  void element(const json& v) {
    if (bytes_error_.empty()) {
      if (auto b = take_byte_element(v, index_)) {
        bytes_.push_back(*b);
      } else {
        bytes_error_ = std::move(b.error());
        bytes_ = {};
      }
    }
    ++index_;
  }

  std::span<const std::string_view> keys_;
  std::span<const ArgKind> kinds_;
  std::span<PickedArg> out_;
  std::size_t depth_ = 0;
  bool top_object_ = false;
  int slot_ = -1;     // the wanted key whose value comes next
  int reading_ = -1;  // the wanted key whose byte array is being read
  Bytes bytes_;
  std::string bytes_error_;
  std::size_t index_ = 0;
};

void pick_from_tree(const json& object, std::span<const std::string_view> keys, std::span<const ArgKind> kinds,
                    PickedArgs& picked) {
  if (object.is_discarded()) {
    picked.unreadable = kNotJson;
    return;
  }
  if (!object.is_object()) return;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto found = object.find(std::string(keys[i]));
    if (found == object.end()) continue;
    take_found(picked.args[i], kinds[i], *found);
  }
}

}  // namespace

PickedArgs pick_args(const CommandCall& call, std::span<const std::string_view> keys, std::span<const ArgKind> kinds) {
  PickedArgs picked;
  if (keys.empty()) return picked;  // nothing to take: the body is not looked at
  keys = keys.first(std::min({keys.size(), kinds.size(), kMaxCommandKeys}));
  if (std::holds_alternative<Bytes>(call.args)) {
    picked.raw_bytes = true;
  } else if (const auto* tree = std::get_if<json>(&call.args)) {
    pick_from_tree(*tree, keys, kinds, picked);
  } else {
    const auto& body = std::get<JsonBody>(call.args);
    if (!body.unreadable.empty()) {
      picked.unreadable = body.unreadable;
      return picked;
    }
    Picker picker(keys, kinds, picked.args);
    const std::string_view text(reinterpret_cast<const char*>(body.text.data()), body.text.size());
    if (!scan_json(text, picker)) {
      picked = PickedArgs{};
      picked.unreadable = kNotJson;
    }
  }
  return picked;
}

}  // namespace vtn
