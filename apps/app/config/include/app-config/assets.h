#pragma once
// The web interface's files, built into the program. The table is generated from the web build at build time.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace vtn {

// One file of the web build, stored Brotli-compressed, or as it is when Brotli cannot make it smaller
// (gzip data, images).
struct EmbeddedAsset {
  std::string_view path;                // begins with "/", e.g. "/index.html"
  std::string_view mime;                // e.g. "text/javascript"; no charset parameter
  std::span<const std::uint8_t> stored; // the bytes as stored; files with equal bytes share them
  std::size_t size;                     // the file's size before compression
  bool compressed;                      // whether `stored` is Brotli data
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

// The table entry at `path`, or nullptr.
const EmbeddedAsset* find_entry(std::span<const EmbeddedAsset> table, std::string_view path);

// Decompresses one stored asset piece by piece, so that a large file is never held whole in memory.
class AssetStream {
 public:
  explicit AssetStream(const EmbeddedAsset& asset);
  ~AssetStream();
  AssetStream(const AssetStream&) = delete;
  AssetStream& operator=(const AssetStream&) = delete;

  // Fills `out` as far as it can: the number of bytes written, 0 at the end of the file, or an error when the
  // stored data is damaged or does not have the recorded size.
  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The inline-script digests listed for `page`; empty for a page without inline scripts or an unknown page.
std::span<const std::string_view> inline_script_digests(const AssetDigests& digests, std::string_view page);

}  // namespace vtn
