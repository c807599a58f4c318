#pragma once
// The web interface's files, built into the program. The table is generated from the web build at build time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vtn {

// One file of the web build, stored Brotli-compressed.
struct EmbeddedAsset {
  std::string_view path;                // begins with "/", e.g. "/index.html"
  std::string_view mime;                // e.g. "text/javascript"; no charset parameter
  std::span<const std::uint8_t> brotli; // the compressed bytes; files with equal bytes share them
  std::size_t size;                     // the file's size before compression
};

// The inline-script digests of one HTML page, in the policy's hash-source form ('sha256-<base64>').
struct PageDigests {
  std::string_view page;
  std::span<const std::string_view> inline_scripts;
};

// What the content security policy needs from the build: the digest of every .js/.mjs file (applies to every
// page) and, per HTML page, the digests of its inline scripts.
struct AssetDigests {
  std::span<const std::string_view> scripts;
  std::span<const PageDigests> pages;
};

// Sorted by path (byte order), one entry per file of the build.
extern const std::span<const EmbeddedAsset> EMBEDDED_ASSETS;
extern const AssetDigests EMBEDDED_ASSET_DIGESTS;

// A file as served: the decompressed bytes and the type to answer with.
struct Asset {
  std::vector<std::uint8_t> bytes;
  std::string_view mime;
};

// The file at `path` (exact match, e.g. "/assets/index-1a2b3c4d.js"), or nothing when the table has no such path.
// The caller strips the query and fragment and percent-decodes the request path first.
std::optional<Asset> find_asset(std::span<const EmbeddedAsset> table, std::string_view path);
std::optional<Asset> find_asset(std::string_view path);

// The inline-script digests listed for `page`; empty for a page without inline scripts or an unknown page.
std::span<const std::string_view> inline_script_digests(const AssetDigests& digests, std::string_view page);

}  // namespace vtn
