// Records kept in the vault, and their JSON forms with fixed key order.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace vtn {

struct Profile {
  std::string id;
  std::string name;
  bool operator==(const Profile&) const = default;
};

struct DataPoint {
  std::string key;
  std::string value;
  bool operator==(const DataPoint&) const = default;
};

struct TimedDataPoint {
  std::string key;
  std::string value;
  std::int64_t updated_at = 0;
  bool operator==(const TimedDataPoint&) const = default;
};

struct InstanceRow {
  std::string id;
  std::string profile_id;
  std::string entry_id;
  bool operator==(const InstanceRow&) const = default;
};

struct FormVersion {
  std::int64_t version_no = 0;
  std::int64_t created_at = 0;
  bool operator==(const FormVersion&) const = default;
};

// One instance as a listing shows it: its latest version with that version's values, how many history events
// of one kind it has, and whether any of its versions is signed.
struct InstanceSummary {
  std::string id;
  std::string entry_id;
  FormVersion latest;
  std::map<std::string, std::string> values;
  std::int64_t events = 0;
  bool is_signed = false;
  bool operator==(const InstanceSummary&) const = default;
};

struct SignatureRecord {
  std::int64_t version_no = 0;
  std::string signer_public;  // 64 lower-case hex characters
  std::string signature;      // 128 lower-case hex characters
  std::string alg;            // "ed25519"
  std::int64_t created_at = 0;
  bool operator==(const SignatureRecord&) const = default;
};

// {"id","name"}, {"key","value"}, {"version_no","signer_public","signature","alg","created_at"}
nlohmann::ordered_json to_json(const Profile& p);
nlohmann::ordered_json to_json(const DataPoint& d);
nlohmann::ordered_json to_json(const SignatureRecord& s);

}  // namespace vtn
