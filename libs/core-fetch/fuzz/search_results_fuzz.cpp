// libFuzzer entry point: the search-result page parser on arbitrary bytes. Every result it gives
// must keep the record's promises.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core-fetch/search_results.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const auto results = vtn::parse_search_results(page);
  if (results.size() > 10) __builtin_trap();
  for (const vtn::SearchResult& r : results) {
    if (r.title.empty() || !r.url.starts_with("http")) __builtin_trap();
  }
  return 0;
}
