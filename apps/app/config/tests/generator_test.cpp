// The asset generator over a small fixture folder with the cases the real build does not have yet: inline
// scripts (with CR LF and a commented-out one), files with equal bytes, an empty file, binary files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app-config/assets.h"
#include "test_support.h"

namespace vtn::fixture {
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
      {"/empty.txt", "text/plain"},  {"/x.wasm", "application/wasm"},
  };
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
    EXPECT_LT(fixture::EMBEDDED_ASSETS[i - 1].path, fixture::EMBEDDED_ASSETS[i].path);
  }
}

TEST(AssetGenerator, FilesWithEqualBytesShareOneStoredCopy) {
  const auto entry = [](std::string_view path) {
    return std::ranges::find(fixture::EMBEDDED_ASSETS, path, &EmbeddedAsset::path);
  };
  ASSERT_NE(entry("/lib/a.js"), fixture::EMBEDDED_ASSETS.end());
  ASSERT_NE(entry("/copy/a-same.js"), fixture::EMBEDDED_ASSETS.end());
  EXPECT_EQ(entry("/lib/a.js")->brotli.data(), entry("/copy/a-same.js")->brotli.data());
  EXPECT_NE(entry("/lib/a.js")->brotli.data(), entry("/m.mjs")->brotli.data());
}

TEST(AssetGenerator, ScriptDigestsCoverEveryScriptFile) {
  EXPECT_THAT(fixture::EMBEDDED_ASSET_DIGESTS.scripts,
              UnorderedElementsAre(test::policy_digest(test::read_file(kFixture / "m.mjs")),
                                   test::policy_digest(test::read_file(kFixture / "lib/a.js")),
                                   test::policy_digest(test::read_file(kFixture / "copy/a-same.js"))));
}

TEST(AssetGenerator, InlineScriptDigestsAreOfTheTextTheBrowserSees) {
  // Line ends inside a script reach the browser as LF; a script inside a comment and a src script are not inline,
  // one with a data-src attribute is.
  EXPECT_THAT(inline_script_digests(fixture::EMBEDDED_ASSET_DIGESTS, "/index.html"),
              ElementsAre(test::policy_digest(std::string_view("window.a=1;")),
                          test::policy_digest(std::string_view("window.b=2;")),
                          test::policy_digest(std::string_view("\nimport x from \"/m.mjs\";\n"))));
  EXPECT_THAT(inline_script_digests(fixture::EMBEDDED_ASSET_DIGESTS, "/pages/plain.html"), IsEmpty());
  EXPECT_THAT(inline_script_digests(fixture::EMBEDDED_ASSET_DIGESTS, "/m.mjs"), IsEmpty());
  EXPECT_EQ(fixture::EMBEDDED_ASSET_DIGESTS.pages.size(), 2U);
}

}  // namespace
}  // namespace vtn
