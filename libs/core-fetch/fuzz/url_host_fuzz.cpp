// libFuzzer entry point: the URL parser and the host parser (percent-decoding, IPv4 number forms,
// IPv6, UTS #46) on arbitrary bytes. Besides not crashing, a parsed host or URL must read back to
// itself from its own serialization.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core-fetch/host.h"
#include "core-fetch/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  using vtn::fetch::Host;

  for (const bool opaque : {false, true}) {
    const auto host = vtn::fetch::parse_host(input, opaque);
    if (host && host->kind != Host::Kind::Empty) {
      const auto again = vtn::fetch::parse_host(host->serialize(), opaque);
      if (!again || !(*again == *host)) __builtin_trap();
    }
  }

  if (const auto url = vtn::fetch::parse_url(input)) {
    const std::string href = url->href();
    const auto again = vtn::fetch::parse_url(href);
    if (!again || again->href() != href) __builtin_trap();
    // Relative resolution against what was just parsed must not crash either.
    static_cast<void>(vtn::fetch::parse_url(input.substr(size / 2), &*url));
  }
  return 0;
}
