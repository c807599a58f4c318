// libFuzzer target for the parsers of outside input in app-core: command-call bodies and their typed
// arguments (read in one pass, checked against the whole parsed tree), the lock record, and white-space
// trimming. Built as app_command_args_fuzz when configured with -DVTN_FUZZ=ON and clang (README.md, "Fuzzing").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "command_args.h"
#include "core-text/utf8.h"
#include "json_args.h"
#include "lock_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string_view trimmed = vtn::trim_white_space(text);
  if (trimmed.data() < text.data() || trimmed.data() + trimmed.size() > text.data() + text.size()) std::abort();

  if (auto record = vtn::parse_lock_file(text)) {
    // Whatever reads as a record survives being written and read again.
    if (vtn::parse_lock_file(vtn::lock_file_json(*record)) != *record) std::abort();
  }

  // The one-pass reading of a body's keys agrees with reading them from the whole parsed tree: the same
  // keys found, the same values taken, the same refusals.
  const nlohmann::json tree = nlohmann::json::parse(data, data + size, nullptr, false);
  const vtn::CommandCall call = vtn::make_command_call("fuzz", vtn::Bytes(data, data + size), false);
  std::vector<std::string> names{"absent"};
  if (tree.is_object()) {
    for (const auto& [key, value] : tree.items()) {
      if (names.size() < 4 && key != names.front()) names.push_back(key);  // a command names each key once
    }
  }
  const std::vector<std::string_view> keys(names.begin(), names.end());
  for (const vtn::ArgKind kind : {vtn::ArgKind::Text, vtn::ArgKind::Integer, vtn::ArgKind::ByteArray}) {
    const std::vector<vtn::ArgKind> kinds(keys.size(), kind);
    const vtn::PickedArgs picked = vtn::pick_args(call, keys, kinds);
    if (size > 0 && tree.is_discarded() != !picked.unreadable.empty()) std::abort();
    if (tree.is_discarded()) continue;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const bool present = tree.is_object() && tree.contains(names[i]);
      const vtn::PickedArg& arg = picked.args[i];
      if (arg.found != present) std::abort();
      if (!present) continue;
      const nlohmann::json& value = tree.at(names[i]);
      if (kind == vtn::ArgKind::ByteArray) {
        if (arg.bytes != vtn::take_bytes(value)) std::abort();
      } else if (vtn::take_text(arg.value) != vtn::take_text(value) ||
                 vtn::take_integer(arg.value) != vtn::take_integer(value)) {
        std::abort();
      }
    }
  }
  return 0;
}
