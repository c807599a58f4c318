#include "app-config/assets.h"

#include <algorithm>

#include <brotli/decode.h>

namespace vtn {

std::optional<Asset> find_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
  const auto it = std::ranges::lower_bound(table, path, {}, &EmbeddedAsset::path);
  if (it == table.end() || it->path != path) {
    return std::nullopt;
  }
  Asset asset{std::vector<std::uint8_t>(it->size), it->mime};
  // The decoder wants somewhere to write even for an empty file.
  std::uint8_t empty = 0;
  std::size_t decoded = asset.bytes.size();
  const auto result = BrotliDecoderDecompress(it->brotli.size(), it->brotli.data(), &decoded,
                                              asset.bytes.empty() ? &empty : asset.bytes.data());
  // The table is generated with the sizes; a mismatch means a broken build, and a broken file is not served.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != it->size) {
    return std::nullopt;
  }
  return asset;
}

std::optional<Asset> find_asset(std::string_view path) { return find_asset(EMBEDDED_ASSETS, path); }

std::span<const std::string_view> inline_script_digests(const AssetDigests& digests, std::string_view page) {
  const auto it = std::ranges::find(digests.pages, page, &PageDigests::page);
  return it == digests.pages.end() ? std::span<const std::string_view>{} : it->inline_scripts;
}

}  // namespace vtn
