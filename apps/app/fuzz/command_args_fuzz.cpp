// libFuzzer target for the parsers of outside input in app-core: command-call bodies and their
// typed arguments, the lock record, and white-space trimming. Built as app_command_args_fuzz when
// configured with -DVTN_FUZZ=ON and clang (README.md, "Fuzzing").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "command.h"
#include "command_args.h"
#include "core-text/utf8.h"
#include "lock_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string_view trimmed = vtn::trim_white_space(text);
  if (trimmed.data() < text.data() || trimmed.data() + trimmed.size() > text.data() + text.size()) std::abort();

  if (auto record = vtn::parse_lock_file(text)) {
    // Whatever reads as a record survives being written and read again.
    if (vtn::parse_lock_file(vtn::lock_file_json(*record)) != *record) std::abort();
  }

  const vtn::CommandCall call = vtn::make_command_call("fuzz", vtn::ByteView(data, size), false);
  if (const auto* args = std::get_if<nlohmann::json>(&call.args); args != nullptr && args->is_object()) {
    for (const auto& [key, value] : args->items()) {
      (void)vtn::take_text(value);
      (void)vtn::take_integer(value);
      if (auto bytes = vtn::take_bytes(value); bytes && bytes->size() != value.size()) std::abort();
    }
  }
  return 0;
}
