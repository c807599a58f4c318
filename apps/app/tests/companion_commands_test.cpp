/*
 * Runs register_companion through dispatch_command with the data and config folders placed inside
 * a temporary directory. A good id must leave a manifest in the data folder and an identical copy
 * under each of three browser folders. A refused call must answer with its text and leave the
 * config folder uncreated.
 */
#include "companion_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app_test_env.h"

namespace vtn {
namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Fixture {
  testing::TempDir tmp;
  AppHandle app;
  Fixture() {
    app.app_data_dir = tmp.path() / "appdata";
    app.config_dir = tmp.path() / "config";
  }
  CommandReply call(const nlohmann::json& args) {
    CommandEnv env;
    env.app = &app;
    // Stays in place if the callback is not run, so a lost answer fails the comparisons. The
    // callback writes to this local by reference and must therefore run before dispatch_command
    // returns.
    CommandReply out = CommandReply::reject("no answer");
    EXPECT_TRUE(dispatch_command(env, {"register_companion", args}, [&](CommandReply r) { out = std::move(r); }));
    return out;
  }
};

TEST(RegisterCompanion, WritesTheManifestForEveryBrowserThroughTheCommand) {
  Fixture f;
  const std::string id = "abcdefghijklmnopabcdefghijklmnop";
  // The padding must be trimmed off: the manifest is searched for the bare id between "//" and
  // "/".
  const CommandReply reply = f.call({{"extensionId", "  " + id + "\n"}});
  ASSERT_EQ(reply.kind, CommandReply::Kind::Json) << reply.text;
  EXPECT_EQ(reply.text.rfind("\"Companion registered. Host: /", 0), 0u) << reply.text;

  const auto app_copy = f.tmp.path() / "appdata" / "com.orvanta.host.json";
  const std::string manifest = slurp(app_copy);
  EXPECT_NE(manifest.find("\"chrome-extension://" + id + "/\""), std::string::npos) << manifest;
  for (const char* browser : {"google-chrome", "microsoft-edge", "chromium"}) {
    // A missing file reads as empty text, which cannot equal a manifest that holds the id.
    EXPECT_EQ(slurp(f.tmp.path() / "config" / browser / "NativeMessagingHosts" / "com.orvanta.host.json"), manifest)
        << browser;
  }
}

TEST(RegisterCompanion, RefusalsAnswerTheirTexts) {
  Fixture f;
  struct Case {
    nlohmann::json args;
    std::string want;
  };
  for (const Case& c : {Case{{{"extensionId", "   "}}, "Enter your extension id (from chrome://extensions)."},
                        Case{nlohmann::json::object(),
                             "invalid args `extensionId` for command `register_companion`: command register_companion "
                             "missing required key extensionId"}}) {
    const CommandReply reply = f.call(c.args);
    EXPECT_EQ(reply.kind, CommandReply::Kind::Reject);
    EXPECT_EQ(reply.text, c.want);
  }
  EXPECT_FALSE(std::filesystem::exists(f.tmp.path() / "config"));
}

}  // namespace
}  // namespace vtn
