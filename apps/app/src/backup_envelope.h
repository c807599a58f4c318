// The plaintext inside a backup file: {"data":{key:value,...},"v":1}, compact, keys in ascending byte order.
// Nothing but one profile's data points travels in it: no profile name, no forms, no times.
#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>

namespace vtn {

inline constexpr int kBackupEnvelopeVersion = 1;

struct BackupEnvelope {
  std::map<std::string, std::string> data;  // data-point key -> value, byte order
};

// The envelope as compact JSON. Fails only on a value that is not valid UTF-8.
std::expected<std::string, std::string> write_backup_envelope(const BackupEnvelope& envelope);

// Reads only the top-level member "data"; "v" and every other member are ignored. Inside "data",
// members whose value is not a string are skipped, and a key given twice keeps its last value.
// Errors: text that is not JSON gives the JSON reader's text; no "data" object gives "no data in backup".
std::expected<BackupEnvelope, std::string> read_backup_envelope(std::string_view plaintext);

}  // namespace vtn
