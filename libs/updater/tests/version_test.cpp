/*
 * Exercises version parsing and ordering under Semantic Versioning rules. The parsing tests check
 * accepted fields and refused text. The ordering tests feed parsed results to the comparison
 * functions, asserting first that parsing succeeded because the results are dereferenced.
 */
#include "updater/version.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace vtn::updater {
namespace {

TEST(Version, ParsesEveryComponent) {
  const auto v = parse_version("12.0.345-rc.1.x-y+build.007");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 12U);
  EXPECT_EQ(v->minor, 0U);
  EXPECT_EQ(v->patch, 345U);
  // Only the first hyphen starts the pre-release; the one in "x-y" belongs to its identifier.
  // Identifiers stay text, even "1".
  EXPECT_EQ(v->prerelease, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(v->build, "build.007");
}

TEST(Version, RefusesWhatIsNotASemanticVersion) {
  // Keep the size equal to the number of entries: a larger one compiles and adds empty views,
  // which pass unnoticed as refused text.
  constexpr std::array<std::string_view, 20> bad{
      "",        "1",         "1.0",       "1.0.6.1",     "v1.0.7",     "01.0.0",     "1.00.0",
      "1.0.06",  "1.0.0-",    "1.0.0+",    "1.0.0-rc..1", "1.0.0-01",   "1.0.0-rc_1", " 1.0.0",
      "1.0.0 ",  "1.0.-1",    "1.0.x",     "1..0",        "18446744073709551616.0.0", "1.0.0+a+b",
  };
  for (const auto text : bad) EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
  // Leading zeros are fine in build metadata, and the largest 64-bit number still fits.
  EXPECT_TRUE(parse_version("1.0.0+001"));
  EXPECT_TRUE(parse_version("18446744073709551615.0.0"));
}

// Each version is of lower precedence than the next one.
TEST(Version, OrdersByPrecedence) {
  // Numeric identifiers compare as numbers, so beta.2 precedes beta.11, and they rank below
  // alphanumeric ones. The last entry's identifier exceeds 64 bits yet must still parse.
  constexpr std::array<std::string_view, 14> ascending{
      "0.9.99",         "1.0.0-0.3.7", "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta",     "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",
      "1.0.6",          "1.0.7-beta",  "1.0.10",        "2.0.0-99999999999999999999999",
  };
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    const auto a = parse_version(ascending[i]);
    const auto b = parse_version(ascending[i + 1]);
    ASSERT_TRUE(a && b) << ascending[i] << " " << ascending[i + 1];
    // Checking both directions catches a comparison that is right only one way round.
    EXPECT_EQ(compare_precedence(*a, *b), std::strong_ordering::less) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(compare_precedence(*b, *a), std::strong_ordering::greater) << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(Version, NewerOnlyWhenOfHigherPrecedence) {
  struct Case {
    std::string_view candidate;
    bool newer_than_1_0_6;
  };
  // 1.0.7-beta.1 counts as newer because patch 7 against 6 decides before the pre-release matters.
  constexpr std::array<Case, 7> cases{{
      {"1.0.6", false},
      {"1.0.6+build.2", false},  // build metadata does not count
      {"1.0.6-rc.1", false},     // a pre-release of the running version
      {"1.0.5", false},
      {"1.0.7", true},
      {"1.0.7-beta.1", true},
      {"1.1.0", true},
  }};
  const auto current = parse_version("1.0.6");
  ASSERT_TRUE(current);
  for (const auto& c : cases) {
    const auto v = parse_version(c.candidate);
    ASSERT_TRUE(v) << c.candidate;
    EXPECT_EQ(is_newer(*v, *current), c.newer_than_1_0_6) << c.candidate;
  }
}

}  // namespace
}  // namespace vtn::updater
