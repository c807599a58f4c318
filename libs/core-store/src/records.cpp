/*
 * Turns store records into JSON objects whose members keep the order of assignment here, because
 * ordered_json does not sort keys.
 */
#include "core-store/records.h"

namespace vtn {

nlohmann::ordered_json to_json(const Profile& p) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = p.id;
  j["name"] = p.name;
  return j;
}

nlohmann::ordered_json to_json(const DataPoint& d) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["key"] = d.key;
  // The value leaves as readable text, the form list_data_points gives after opening the sealed
  // bytes.
  j["value"] = d.value;
  return j;
}

nlohmann::ordered_json to_json(const SignatureRecord& s) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["version_no"] = s.version_no;
  j["signer_public"] = s.signer_public;
  j["signature"] = s.signature;
  j["alg"] = s.alg;
  j["created_at"] = s.created_at;
  return j;
}

}  // namespace vtn
