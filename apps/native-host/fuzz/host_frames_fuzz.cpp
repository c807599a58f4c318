// libFuzzer target: arbitrary bytes as the browser's side of the pipe, through frame reading, request parsing,
// the lock gate and every message, over an in-memory vault. Every reply must be one well-formed frame holding
// a JSON object with "ok"; anything else traps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core-crypto/bytes.h"
#include "native-host/host.h"

namespace {

bool well_formed_reply(std::string_view frame) {
  if (frame.size() < 4) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(frame.data());
  const std::size_t len = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::size_t>(p[3]) << 24);
  if (len != frame.size() - 4) return false;
  const auto reply = vtn::host::Json::parse(frame.substr(4), nullptr, false);
  return reply.is_object() && reply.contains("ok") && reply["ok"].is_boolean();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vtn::host;
  vtn::Key32 key{};
  key.fill(7);
  auto store = vtn::Store::open_store(":memory:", key);
  if (!store) __builtin_trap();
  (void)store->upsert_profile({"p1", "Fuzz"});
  (void)store->upsert_data_point("p1", {"k", "v\xC3\xA9"});
  OpenedVault vault = HostVault{std::move(*store), true, false};

  // The first byte chooses whether the desktop program counts as unlocked.
  const bool active = size > 0 && (data[0] & 1);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const HostIo io{
      [&input](char* buf, std::size_t len) -> std::ptrdiff_t {
        const std::size_t n = std::min(len, input.size());
        std::memcpy(buf, input.data(), n);
        input.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
      },
      [](std::string_view frame) {
        if (!well_formed_reply(frame)) __builtin_trap();
        return true;
      },
      [active] { return active; },
  };
  serve(vault, io, AutofillPlaces{});
  return 0;
}
