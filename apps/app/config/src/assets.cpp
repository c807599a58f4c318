/*
 * Looks up a file of the web build by path and hands out its bytes, either whole or one buffer at
 * a time. Both ways pass uncompressed entries through as stored, run the others through Brotli,
 * and check the outcome against the entry's recorded size. AssetStream keeps the decoder and its
 * position in the stored bytes between reads.
 */
#include "app-config/assets.h"

#include <algorithm>
#include <cstring>

#include <brotli/decode.h>

namespace vtn {

const EmbeddedAsset* find_entry(std::span<const EmbeddedAsset> table, std::string_view path) {
  // A binary search, so the table must stay sorted by path in byte order or existing paths can be
  // missed. It yields the first path not less than the wanted one, hence the equality check.
  const auto it = std::ranges::lower_bound(table, path, {}, &EmbeddedAsset::path);
  return it == table.end() || it->path != path ? nullptr : &*it;
}

std::optional<Asset> find_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
  const EmbeddedAsset* entry = find_entry(table, path);
  if (!entry) return std::nullopt;
  if (!entry->compressed) {
    if (entry->stored.size() != entry->size) return std::nullopt;
    return Asset{{entry->stored.begin(), entry->stored.end()}, entry->mime};
  }
  Asset asset{std::vector<std::uint8_t>(entry->size), entry->mime};
  // The decoder wants somewhere to write even for an empty file.
  std::uint8_t empty = 0;
  // Goes in as the buffer's capacity and comes out as the number of bytes written.
  std::size_t decoded = asset.bytes.size();
  const auto result = BrotliDecoderDecompress(entry->stored.size(), entry->stored.data(), &decoded,
                                              asset.bytes.empty() ? &empty : asset.bytes.data());
  // The table is generated with the sizes; a mismatch means a broken build, and a broken file is not served.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry->size) {
    return std::nullopt;
  }
  return asset;
}

std::optional<Asset> find_asset(std::string_view path) { return find_asset(EMBEDDED_ASSETS, path); }

// Refers to the table entry instead of copying it, so the entry must outlive the stream.
struct AssetStream::State {
  const EmbeddedAsset& asset;
  BrotliDecoderState* decoder = nullptr;
  const std::uint8_t* next_in;
  std::size_t avail_in;
  std::size_t produced = 0;
  bool finished = false;
};

AssetStream::AssetStream(const EmbeddedAsset& asset)
    : state_(std::make_unique<State>(State{asset, nullptr, asset.stored.data(), asset.stored.size()})) {
  // May come back null when memory runs out; read reports that, since the constructor does not.
  if (asset.compressed) state_->decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
}

AssetStream::~AssetStream() {
  if (state_->decoder) BrotliDecoderDestroyInstance(state_->decoder);
}

std::expected<std::size_t, std::string> AssetStream::read(std::span<std::uint8_t> out) {
  State& s = *state_;
  const auto damaged = [&] { return std::unexpected("embedded asset " + std::string(s.asset.path) + " is damaged"); };
  // An empty buffer gives 0 just like the end of the file, so a caller looping until 0 must pass
  // room for at least one byte.
  if (s.finished || out.empty()) return 0;
  if (!s.asset.compressed) {
    const std::size_t n = std::min(out.size(), s.avail_in);
    if (n > 0) std::memcpy(out.data(), s.next_in, n);
    s.next_in += n;
    s.avail_in -= n;
    s.finished = s.avail_in == 0;
    return n;
  }
  if (!s.decoder) return std::unexpected(std::string("out of memory for the Brotli decoder"));
  std::uint8_t* next_out = out.data();
  std::size_t avail_out = out.size();
  for (;;) {
    const std::size_t before = avail_out;
    const auto result =
        BrotliDecoderDecompressStream(s.decoder, &s.avail_in, &s.next_in, &avail_out, &next_out, nullptr);
    const std::size_t n = out.size() - avail_out;
    s.produced += before - avail_out;
    if (s.produced > s.asset.size) return damaged();
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Stored bytes left over after the end of the Brotli data count as damage too.
      if (s.produced != s.asset.size || s.avail_in != 0) return damaged();
      s.finished = true;
      return n;
    }
    // The decoder is offered all the stored bytes from the first call on, so a request for more
    // input means they were cut short.
    if (result == BROTLI_DECODER_RESULT_ERROR || result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return damaged();
    if (n > 0) return n;  // the output is full
  }
}

std::span<const std::string_view> inline_script_digests(const AssetDigests& digests, std::string_view page) {
  const auto it = std::ranges::find(digests.pages, page, &PageDigests::page);
  return it == digests.pages.end() ? std::span<const std::string_view>{} : it->inline_scripts;
}

}  // namespace vtn
