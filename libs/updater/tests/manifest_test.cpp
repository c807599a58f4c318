/*
 * Checks the two steps from manifest text to an offered update. parse_manifest reads the text for
 * one platform and reports malformed input; offered_update then compares the manifest's version
 * with the running one and yields an error, nothing, or the Update to fetch. The tests build small
 * JSON texts and compare whole error messages, so a change of wording in the updater must be
 * matched here.
 */
#include "updater/manifest.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "error_printer.h"

namespace vtn::updater {
namespace {

constexpr std::string_view kPlatform = "linux-x86_64";

// Both arguments are pasted in unescaped: version lands inside quotes, while platforms must be a
// complete JSON value such as "{}".
std::string manifest_with(std::string_view version, std::string_view platforms) {
  return R"({"version":")" + std::string(version) + R"(","notes":"Faster fills.","pub_date":"2025-03-01T10:00:00Z",)" +
         R"("platforms":)" + std::string(platforms) + "}";
}

// Another platform's entry comes first, so taking the first entry instead of looking up the name
// would give the wrong url.
constexpr std::string_view kEntries =
    R"({"windows-x86_64":{"url":"https://u.example/w.exe","signature":"d2lu"},)"
    R"("linux-x86_64":{"url":"https://u.example/app","signature":"c2ln"}})";

// The running version that the offers in these tests are measured against.
Version current() { return *parse_version("1.0.6"); }

TEST(Manifest, OffersANewerVersionWithOurPlatformsEntry) {
  const auto m = parse_manifest(manifest_with("1.0.7", kEntries), kPlatform);
  ASSERT_TRUE(m) << m.error().message;
  const auto offered = offered_update(*m, current(), kPlatform);
  // Two layers: the outer one holds an error or a result, the inner one is empty when there is
  // nothing to offer. Both must be filled before the double dereference below.
  ASSERT_TRUE(offered && offered->has_value());
  const Update& u = **offered;
  EXPECT_EQ(u.version, "1.0.7");
  EXPECT_EQ(u.notes, "Faster fills.");
  EXPECT_EQ(u.pub_date, "2025-03-01T10:00:00Z");
  EXPECT_EQ(u.url, "https://u.example/app");
  EXPECT_EQ(u.signature, "c2ln");
}

TEST(Manifest, OffersNothingUnlessNewer) {
  // "1.0.6+rebuild" is equal because build parts do not count, "1.0.6-rc.2" comes before its own
  // release, and "0.9.0" loses on the major number although its minor is larger.
  for (const std::string_view version : {"1.0.6", "1.0.6+rebuild", "1.0.6-rc.2", "1.0.5", "0.9.0"}) {
    const auto m = parse_manifest(manifest_with(version, kEntries), kPlatform);
    ASSERT_TRUE(m) << version;
    const auto offered = offered_update(*m, current(), kPlatform);
    ASSERT_TRUE(offered) << version;
    EXPECT_FALSE(offered->has_value()) << version;
  }
}

// A null reads the same as an absent member, giving an empty string, and an unknown member such as
// "extra" does not spoil the manifest.
TEST(Manifest, NotesAndDateMayBeAbsentOrNull) {
  const auto m = parse_manifest(
      R"({"version":"1.0.7","notes":null,"platforms":{"linux-x86_64":{"url":"https://u.example/a","signature":"cw=="}},"extra":[1]})",
      kPlatform);
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->notes, "");
  EXPECT_EQ(m->pub_date, "");
}

// Our platform's entry is required only when there is something to offer.
TEST(Manifest, NewerVersionWithoutOurPlatformIsAnError) {
  const std::string text = manifest_with("1.0.7", R"({"windows-x86_64":{"url":"https://u.example/w","signature":"cw=="}})");
  const auto m = parse_manifest(text, kPlatform);
  ASSERT_TRUE(m);
  const auto offered = offered_update(*m, current(), kPlatform);
  ASSERT_FALSE(offered);
  EXPECT_EQ(offered.error().code, UpdateErrc::NoPlatformEntry);
  EXPECT_EQ(offered.error().message, "the update manifest offers version 1.0.7 but has no entry for linux-x86_64");

  // The same lack of an entry is no error here, since version 1.0.6 is not newer than the running
  // one.
  const auto same = parse_manifest(manifest_with("1.0.6", "{}"), kPlatform);
  ASSERT_TRUE(same);
  const auto nothing = offered_update(*same, current(), kPlatform);
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(nothing->has_value());
}

TEST(Manifest, MalformedManifestsNameTheFault) {
  struct Case {
    std::string text;
    std::string_view message_end;
  };
  // Each text carries one fault, and the expected ending names the member by its path. The last
  // text has balanced brackets, so it is refused for its depth and not as invalid JSON.
  const std::array<Case, 16> cases{{
      {"", "not valid JSON"},
      {"{\"version\":\"1.0.7\"", "not valid JSON"},
      {"[]", "not a JSON object"},
      {R"({"platforms":{}})", "version is missing"},
      {R"({"version":107,"platforms":{}})", "version is not a string"},
      {R"({"version":"v1.0.7","platforms":{}})", "version \"v1.0.7\" is not a semantic version"},
      {R"({"version":"1.0.7","notes":["a"],"platforms":{}})", "notes is not a string"},
      {R"({"version":"1.0.7","pub_date":20250301,"platforms":{}})", "pub_date is not a string"},
      {R"({"version":"1.0.7"})", "platforms is missing"},
      {R"({"version":"1.0.7","platforms":[]})", "platforms is not an object"},
      {manifest_with("1.0.7", R"({"linux-x86_64":"https://u.example/a"})"), "platforms.linux-x86_64 is not an object"},
      {manifest_with("1.0.7", R"({"linux-x86_64":{"signature":"cw=="}})"), "platforms.linux-x86_64.url is missing"},
      {manifest_with("1.0.7", R"({"linux-x86_64":{"url":1,"signature":"cw=="}})"),
       "platforms.linux-x86_64.url is not a string"},
      {manifest_with("1.0.7", R"({"linux-x86_64":{"url":"https://u.example/a","signature":null}})"),
       "platforms.linux-x86_64.signature is not a string"},
      {manifest_with("1.0.7", R"({"linux-x86_64":{"url":"","signature":"cw=="}})"), "platforms.linux-x86_64.url is empty"},
      {std::string(100000, '[') + std::string(100000, ']'), "nested too deeply"},
  }};
  for (const auto& c : cases) {
    const auto m = parse_manifest(c.text, kPlatform);
    // Cut to 80 characters because the nested case is 200000 long.
    ASSERT_FALSE(m) << c.text.substr(0, 80);
    EXPECT_EQ(m.error().code, UpdateErrc::MalformedManifest);
    EXPECT_EQ(m.error().message, "the update manifest is malformed: " + std::string(c.message_end));
  }
}

// A version that is not one is quoted short and printable in the error.
TEST(Manifest, QuotesAnUnreadableVersionBriefly) {
  // The doubled backslash puts a JSON escape in the text, which decodes to one control character.
  // The version is then 101 characters long; the message keeps 40 of them, '?' for the control
  // character and 39 x, followed by "...".
  const auto m = parse_manifest(R"({"version":")" + std::string("\\u0001") + std::string(100, 'x') + R"(","platforms":{}})",
                                kPlatform);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message,
            "the update manifest is malformed: version \"?" + std::string(39, 'x') + "...\" is not a semantic version");
}

}  // namespace
}  // namespace vtn::updater
