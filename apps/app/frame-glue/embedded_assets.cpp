/*
 * Looks up a path and picks one of three bodies for the frame: a view of the stored bytes, a
 * streaming reader or a decompressed vector. An unknown path, a stored size that disagrees with
 * the entry, or failed decompression gives nullopt.
 */
#include "embedded_assets.h"

#include <memory>
#include <string>
#include <utility>

namespace vtn {

std::optional<frame::Asset> serve_embedded_asset(std::span<const EmbeddedAsset> table, std::string_view path,
                                                 std::size_t stream_above) {
  const EmbeddedAsset* entry = find_entry(table, path);
  if (!entry) return std::nullopt;
  frame::Asset asset{{}, std::string(entry->mime)};
  if (!entry->compressed) {
    if (entry->stored.size() != entry->size) return std::nullopt;
    asset.program_bytes = entry->stored;
    return asset;
  }
  if (entry->size > stream_above) {
    // The lambda owns the stream, so the decompression state lives as long as the reader.
    asset.reader = [stream = std::make_unique<AssetStream>(*entry)](std::span<std::uint8_t> out) {
      return stream->read(out);
    };
    asset.reader_size = entry->size;
    return asset;
  }
  auto whole = find_asset(table, path);
  if (!whole) return std::nullopt;
  asset.bytes = std::move(whole->bytes);
  return asset;
}

}  // namespace vtn
