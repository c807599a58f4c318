// The embedded web build as the frame receives it: each file in the form that suits it, and every form giving
// back the built file's bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "embedded_assets.h"

namespace vtn {
namespace {

const std::filesystem::path kDist{VTN_DIST_DIR};

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum class Form { Bytes, ProgramBytes, Reader };

// Collects the body from the one member that the expected form uses, so all three forms can be
// compared with the built file in the same way.
std::vector<std::uint8_t> body_of(frame::Asset& asset, Form form) {
  switch (form) {
    case Form::Bytes:
      return asset.bytes;
    case Form::ProgramBytes:
      return {asset.program_bytes.begin(), asset.program_bytes.end()};
    case Form::Reader: {
      std::vector<std::uint8_t> out;
      std::vector<std::uint8_t> piece(8192);
      // Reads until a read gives 0 bytes. An error is recorded as a test failure and ends the
      // loop, and the bytes read so far are returned.
      for (;;) {
        auto n = asset.reader(piece);
        if (!n) {
          ADD_FAILURE() << n.error();
          break;
        }
        if (*n == 0) break;
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(*n));
      }
      return out;
    }
  }
  return {};
}

TEST(EmbeddedAssets, EachFileGoesOutInTheFormThatSuitsItWithItsOwnBytes) {
  struct Case {
    std::string path;
    Form form;
  };
  const Case cases[] = {
      {"/index.html", Form::Bytes},                                // small: decompressed at once
      {"/tesseract/tesseract-core-lstm.wasm.js", Form::Reader},    // megabytes of script: streamed
      {"/tesseract/eng.traineddata.gz", Form::ProgramBytes},       // already compressed: stored as it is
  };
  for (const Case& c : cases) {
    auto asset = serve_embedded_asset(EMBEDDED_ASSETS, c.path);
    ASSERT_TRUE(asset.has_value()) << c.path;
    // The two checks together tell the forms apart: only a streamed asset has a reader, and only
    // one stored as it is has program_bytes. A small decompressed file has neither.
    EXPECT_EQ(static_cast<bool>(asset->reader), c.form == Form::Reader) << c.path;
    EXPECT_EQ(asset->program_bytes.empty(), c.form != Form::ProgramBytes) << c.path;
    const auto want = read_file(kDist / c.path.substr(1));
    // read_file gives an empty vector for a file it cannot open, so a missing built file is
    // reported here and not as a difference in bytes.
    ASSERT_FALSE(want.empty()) << c.path;
    if (c.form == Form::Reader) {
      EXPECT_EQ(asset->reader_size, want.size()) << c.path;
    }
    EXPECT_TRUE(body_of(*asset, c.form) == want) << c.path;
  }
}

TEST(EmbeddedAssets, TheStreamingThresholdDecidesBetweenWholeAndStreamed) {
  auto whole = serve_embedded_asset(EMBEDDED_ASSETS, "/tesseract/worker.min.js");
  // The same file with a limit of 1024 bytes instead of the default 256 KiB. The test needs a
  // compressed file whose size lies between the two limits.
  auto streamed = serve_embedded_asset(EMBEDDED_ASSETS, "/tesseract/worker.min.js", 1024);
  ASSERT_TRUE(whole && streamed);
  EXPECT_FALSE(whole->reader);
  ASSERT_TRUE(streamed->reader);
  EXPECT_EQ(body_of(*streamed, Form::Reader), whole->bytes);
}

TEST(EmbeddedAssets, UnknownPathsAreNotServed) {
  // A folder, a language file that is not in the table and the empty path are all plain misses.
  for (const char* path : {"/tesseract/", "/tesseract/deu.traineddata.gz", "/no-such-file.js", ""}) {
    EXPECT_FALSE(serve_embedded_asset(EMBEDDED_ASSETS, path).has_value()) << path;
  }
}

}  // namespace
}  // namespace vtn
