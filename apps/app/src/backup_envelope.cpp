#include "backup_envelope.h"

#include <cstddef>
#include <utility>

#include <nlohmann/json.hpp>

namespace vtn {
namespace {

using Json = nlohmann::json;

std::string not_json_text(std::size_t position) {
  return "the backup's content is not valid JSON (parse error at byte " + std::to_string(position) + ")";
}

// One streaming pass that keeps only the string members of the top-level "data" object, so a
// backup never has to be built as a whole tree and duplicate keys resolve to the last one.
class EnvelopeReader : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }

  bool string(string_t& s) override {
    value_starts(false);
    if (depth_ == 2 && collecting_) data_[member_key_] = std::move(s);
    return true;
  }

  bool start_object(std::size_t) override {
    value_starts(true);
    if (depth_ == 1 && top_is_object_ && top_key_ == "data") collecting_ = true;
    ++depth_;
    return true;
  }

  bool end_object() override {
    --depth_;
    if (depth_ == 1) collecting_ = false;
    return true;
  }

  bool start_array(std::size_t) override {
    value_starts(false);
    ++depth_;
    return true;
  }

  bool end_array() override {
    --depth_;
    return true;
  }

  bool key(string_t& k) override {
    if (depth_ == 1) top_key_ = k;
    if (depth_ == 2 && collecting_) member_key_ = std::move(k);
    return true;
  }

  // Only where: the reader's own text quotes the bytes it last read, which are the backup's values.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    error_ = not_json_text(position);
    return false;
  }

  const std::string& error() const { return error_; }
  bool has_data() const { return has_data_; }
  std::map<std::string, std::string> take_data() { return std::move(data_); }

 private:
  bool scalar() {
    value_starts(false);
    return true;
  }

  // Called for every value before it is entered; tracks what the top level and its "data" member are.
  void value_starts(bool is_object) {
    if (depth_ == 0) {
      top_is_object_ = is_object;
    } else if (depth_ == 1 && top_is_object_ && top_key_ == "data") {
      // A later "data" member replaces an earlier one, as a duplicate key does.
      has_data_ = is_object;
      data_.clear();
    } else if (depth_ == 2 && collecting_) {
      // A later value of a key replaces an earlier one even when it is not a string and so is skipped.
      data_.erase(member_key_);
    }
  }

  std::size_t depth_ = 0;
  bool top_is_object_ = false;
  bool collecting_ = false;
  bool has_data_ = false;
  std::string top_key_;
  std::string member_key_;
  std::map<std::string, std::string> data_;
  std::string error_;
};

}  // namespace

std::expected<std::string, std::string> write_backup_envelope(const BackupEnvelope& envelope) {
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  for (const auto& [key, value] : envelope.data) data[key] = value;
  nlohmann::ordered_json root;
  root["data"] = std::move(data);
  root["v"] = kBackupEnvelopeVersion;
  try {
    return root.dump();
  } catch (const nlohmann::json::exception&) {
    // The reader's text would quote the offending byte of a value.
    return std::unexpected(std::string("a value of the profile is not valid UTF-8 text"));
  }
}

std::expected<BackupEnvelope, std::string> read_backup_envelope(std::string_view plaintext) {
  EnvelopeReader reader;
  bool ok = false;
  try {
    ok = Json::sax_parse(plaintext, &reader);
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(not_json_text(0));
  }
  if (!ok) return std::unexpected(reader.error());
  if (!reader.has_data()) return std::unexpected(std::string("no data in backup"));
  return BackupEnvelope{reader.take_data()};
}

}  // namespace vtn
