// The asset generator over a small fixture folder with the cases the real build does not have yet: inline
// scripts (with CR LF and a commented-out one), files with equal bytes, an empty file, binary files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <expected>

#include "app-config/assets.h"
#include "test_support.h"

namespace vtn::fixture {
// These share their names with the real build's tables in vtn, and the namespace keeps the two
// sets apart. extern is needed because a const at namespace scope otherwise has internal linkage
// and could not refer to a definition elsewhere.
extern const std::span<const vtn::EmbeddedAsset> EMBEDDED_ASSETS;
extern const vtn::AssetDigests EMBEDDED_ASSET_DIGESTS;
}  // namespace vtn::fixture

namespace vtn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

const std::filesystem::path kFixture{VTN_FIXTURE_DIR};

TEST(AssetGenerator, EveryFileDecompressesToItsBytesWithItsType) {
  const auto files = test::files_under(kFixture);
  ASSERT_EQ(fixture::EMBEDDED_ASSETS.size(), files.size());
  const std::map<std::string, std::string_view> types{
      {"/index.html", "text/html"},  {"/m.mjs", "text/javascript"},  {"/lib/a.js", "text/javascript"},
      {"/copy/a-same.js", "text/javascript"}, {"/pages/plain.html", "text/html"}, {"/pic.png", "image/png"},
      {"/empty.txt", "text/plain"},  {"/x.wasm", "application/wasm"}, {"/noise.bin", "application/octet-stream"},
      {"/lib/words.txt", "text/plain"},
  };
  // With equal counts, a fixture file that has no entry in types makes types.at() throw below, and
  // an entry left behind for a removed file fails here. Adding a fixture file therefore means
  // adding its type.
  ASSERT_EQ(types.size(), files.size());
  for (const auto& [path, bytes] : files) {
    const auto asset = find_asset(fixture::EMBEDDED_ASSETS, path);
    ASSERT_TRUE(asset.has_value()) << path;
    EXPECT_EQ(asset->bytes, bytes) << path;
    EXPECT_EQ(asset->mime, types.at(path)) << path;
  }
}

TEST(AssetGenerator, TableIsSortedSoLookupsFindEveryEntry) {
  for (std::size_t i = 1; i < fixture::EMBEDDED_ASSETS.size(); ++i) {
    // Strictly less, so the same path occurring twice fails as well as a wrong order.
    EXPECT_LT(fixture::EMBEDDED_ASSETS[i - 1].path, fixture::EMBEDDED_ASSETS[i].path);
  }
}

TEST(AssetGenerator, FilesWithEqualBytesShareOneStoredCopy) {
  // A linear search by path that does not depend on the table's order. It gives the table entry
  // itself, whose stored pointer is what the test compares.
  const auto entry = [](std::string_view path) {
    return std::ranges::find(fixture::EMBEDDED_ASSETS, path, &EmbeddedAsset::path);
  };
  ASSERT_NE(entry("/lib/a.js"), fixture::EMBEDDED_ASSETS.end());
  ASSERT_NE(entry("/copy/a-same.js"), fixture::EMBEDDED_ASSETS.end());
  EXPECT_EQ(entry("/lib/a.js")->stored.data(), entry("/copy/a-same.js")->stored.data());
  // The counter-check: files with different bytes must not share an address, or the equality above
  // would prove nothing.
  EXPECT_NE(entry("/lib/a.js")->stored.data(), entry("/m.mjs")->stored.data());
}

TEST(AssetGenerator, FilesBrotliCannotShrinkAreStoredAsTheyAre) {
  struct Case {
    std::string path;
    bool compressed;
  };
  // An image (already compressed), random bytes, and text that Brotli shrinks well.
  for (const Case& c : {Case{"/pic.png", false}, Case{"/noise.bin", false}, Case{"/lib/words.txt", true}}) {
    const EmbeddedAsset* entry = find_entry(fixture::EMBEDDED_ASSETS, c.path);
    ASSERT_NE(entry, nullptr) << c.path;
    EXPECT_EQ(entry->compressed, c.compressed) << c.path;
    // The leading "/" has to go, because joining a folder with an absolute path drops the folder.
    const auto bytes = test::read_file(kFixture / c.path.substr(1));
    if (c.compressed) {
      // Compression has to be substantial here: 4000 bytes of text must be stored in fewer than
      // 1000.
      EXPECT_LT(entry->stored.size(), bytes.size() / 4) << c.path;
    } else {
      EXPECT_TRUE(std::ranges::equal(entry->stored, bytes)) << c.path;
    }
  }
}

// Every asset read back through a stream in pieces of a few sizes, down to one byte at a time.
TEST(AssetStream, ReadsEveryFileInPiecesOfAnySize) {
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
    for (const auto& [path, bytes] : test::files_under(kFixture)) {
      const EmbeddedAsset* entry = find_entry(fixture::EMBEDDED_ASSETS, path);
      ASSERT_NE(entry, nullptr) << path;
      AssetStream stream(*entry);
      std::vector<std::uint8_t> got;
      std::vector<std::uint8_t> buffer(piece);
      // The bound makes a stream that never reports its end fail the comparison below instead of
      // hanging. In pieces of one byte it allows files of up to 100000 bytes, so a larger fixture
      // file needs a higher bound.
      for (int guard = 0; guard < 100000; ++guard) {
        auto n = stream.read(buffer);
        ASSERT_TRUE(n.has_value()) << path << ": " << n.error();
        if (*n == 0) break;
        // A read may fill only part of the buffer; what lies behind the first *n bytes is left
        // from earlier reads.
        got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
      }
      EXPECT_EQ(got, bytes) << path << " in pieces of " << piece;
    }
  }
}

// Damages the entry in two ways: half of the compressed data is missing, or the data is complete
// but the recorded size is one byte more than it decodes to. Both must end in an error, since a
// plain end of data would pass for a complete file.
TEST(AssetStream, DamagedDataIsAnErrorNotAShortFile) {
  const EmbeddedAsset* words = find_entry(fixture::EMBEDDED_ASSETS, "/lib/words.txt");
  ASSERT_NE(words, nullptr);
  ASSERT_TRUE(words->compressed);
  EmbeddedAsset truncated = *words;
  truncated.stored = words->stored.first(words->stored.size() / 2);
  EmbeddedAsset wrong_size = *words;
  wrong_size.size = words->size + 1;
  for (const EmbeddedAsset& broken : {truncated, wrong_size}) {
    AssetStream stream(broken);
    std::vector<std::uint8_t> buffer(1024);
    std::expected<std::size_t, std::string> n = 0;
    // n starts as 0, which also means end of data, so guard == 0 lets the first read happen. After
    // that the loop stops at an error, at the end, or after 1000 reads; only the error passes the
    // next check.
    for (int guard = 0; guard < 1000 && n && (guard == 0 || *n > 0); ++guard) n = stream.read(buffer);
    ASSERT_FALSE(n.has_value());
    EXPECT_EQ(n.error(), "embedded asset /lib/words.txt is damaged");
  }
}

TEST(AssetGenerator, ScriptDigestsCoverEveryScriptFile) {
  // a.js and a-same.js have equal bytes, so their digest is expected twice: the list has one entry
  // for each file even where the stored copy is shared.
  EXPECT_THAT(fixture::EMBEDDED_ASSET_DIGESTS.scripts,
              UnorderedElementsAre(test::policy_digest(test::read_file(kFixture / "m.mjs")),
                                   test::policy_digest(test::read_file(kFixture / "lib/a.js")),
                                   test::policy_digest(test::read_file(kFixture / "copy/a-same.js"))));
}

// ElementsAre also fixes the order of the digests. Each covers everything between the tags, so the
// third includes the line ends at both sides of the import; a digest over CR LF would be a
// different one.
TEST(AssetGenerator, InlineScriptDigestsAreOfTheTextTheBrowserSees) {
  // Line ends inside a script reach the browser as LF; a script inside a comment and a src script are not inline,
  // one with a data-src attribute is.
  EXPECT_THAT(inline_script_digests(fixture::EMBEDDED_ASSET_DIGESTS, "/index.html"),
              ElementsAre(test::policy_digest(std::string_view("window.a=1;")),
                          test::policy_digest(std::string_view("window.b=2;")),
                          test::policy_digest(std::string_view("\nimport x from \"/m.mjs\";\n"))));
  EXPECT_THAT(inline_script_digests(fixture::EMBEDDED_ASSET_DIGESTS, "/pages/plain.html"), IsEmpty());
  EXPECT_THAT(inline_script_digests(fixture::EMBEDDED_ASSET_DIGESTS, "/m.mjs"), IsEmpty());
  // The fixture has two HTML files, and the count of two includes the one without inline scripts.
  EXPECT_EQ(fixture::EMBEDDED_ASSET_DIGESTS.pages.size(), 2U);
}

}  // namespace
}  // namespace vtn
