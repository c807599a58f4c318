// How the program's embedded files reach the frame. Files stored as they are go out from the program's own
// memory; large compressed files are decompressed while the page reads them, off the window thread; only small
// ones are decompressed whole when asked for.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "app-config/assets.h"
#include "frame/config.h"

namespace vtn {

// Above this size a compressed asset is streamed rather than decompressed at once.
inline constexpr std::size_t kStreamedAssetBytes = std::size_t{256} * 1024;

std::optional<frame::Asset> serve_embedded_asset(std::span<const EmbeddedAsset> table, std::string_view path,
                                                 std::size_t stream_above = kStreamedAssetBytes);

}  // namespace vtn
