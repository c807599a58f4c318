// The embedded table against the web build it was generated from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "app-config/assets.h"
#include "app-config/context.h"
#include "test_support.h"

namespace vtn {
namespace {

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

const std::filesystem::path kDist{VTN_DIST_DIR};

// Every built file must be found by its path, and the counts must agree, so an entry left over
// from a file no longer in the build fails here too.
TEST(EmbeddedAssets, HoldsEveryFileOfTheBuildWithItsBytes) {
  const auto files = test::files_under(kDist);
  ASSERT_FALSE(files.empty());
  ASSERT_EQ(EMBEDDED_ASSETS.size(), files.size());
  for (const auto& [path, bytes] : files) {
    const auto asset = find_asset(path);
    ASSERT_TRUE(asset.has_value()) << path;
    EXPECT_EQ(asset->bytes, bytes) << path;
  }
}

// Lookup is by exact path: letter case, a query, a trailing slash, a missing leading slash and
// ".." segments all miss, and "/" does not fall back to the index page.
TEST(EmbeddedAssets, ServesNothingForPathsNotInTheTable) {
  for (const std::string_view path : {"", "/", "index.html", "/INDEX.HTML", "/index.html?x=1", "/index.htm",
                                      "/index.html/", "/assets", "/assets/", "/../index.html", "/nope.js"}) {
    EXPECT_FALSE(find_asset(path).has_value()) << path;
  }
}

TEST(EmbeddedAssets, ScriptDigestsAreThoseOfTheScriptFiles) {
  std::vector<std::string> expected;
  for (const auto& [path, bytes] : test::files_under(kDist)) {
    // Both suffixes are needed, because "m.mjs" does not end with ".js".
    if (path.ends_with(".js") || path.ends_with(".mjs")) {
      expected.push_back(test::policy_digest(bytes));
    }
  }
  // Two empty lists would match each other below, so a build without scripts has to fail here.
  ASSERT_FALSE(expected.empty());
  EXPECT_THAT(EMBEDDED_ASSET_DIGESTS.scripts, UnorderedElementsAreArray(expected));
}

TEST(EmbeddedAssets, IndexPageIsTheShellPage) {
  const auto page = find_asset("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->mime, "text/html");
  const auto html = test::as_text(page->bytes);

  EXPECT_NE(html.find("<title>Veltrane</title>"), std::string::npos);
  EXPECT_TRUE(std::regex_search(html, std::regex(R"(<div id="root"></div>)")));

  // Captures the attribute text of each opening script tag in any letter case; the src is taken
  // out of it below.
  const std::regex script_tag(R"(<script\b([^>]*)>)", std::regex::icase);
  std::vector<std::string> scripts;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), script_tag); it != std::sregex_iterator(); ++it) {
    scripts.push_back((*it)[1]);
  }
  ASSERT_EQ(scripts.size(), 1U) << html;
  EXPECT_NE(scripts[0].find(R"(type="module")"), std::string::npos);
  std::smatch src;
  ASSERT_TRUE(std::regex_search(scripts[0], src, std::regex(R"re(src="([^"]+)")re")));
  // The src goes into the lookup unchanged, so the page has to name its script by a path from the
  // root, such as "/assets/x.js".
  const auto script = find_asset(src[1].str());
  ASSERT_TRUE(script.has_value()) << src[1];
  EXPECT_EQ(script->mime, "text/javascript");
  // The page has no inline script, so it needs no digest of its own.
  EXPECT_THAT(inline_script_digests(EMBEDDED_ASSET_DIGESTS, "/index.html"), IsEmpty());
}

TEST(EmbeddedAssets, MainWindowPageIsEmbedded) {
  const auto context = generated_context();
  // Equal data pointers show that the context refers to the table itself and not to a copy.
  EXPECT_EQ(context.assets.data(), EMBEDDED_ASSETS.data());
  EXPECT_TRUE(find_asset(context.assets, "/" + std::string(context.main_window.page)).has_value());
}

}  // namespace
}  // namespace vtn
