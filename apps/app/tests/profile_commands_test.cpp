// Profiles and data points through dispatch_command, over a vault file in a temporary folder.
#include "profile_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app_lock.h"
#include "app_test_env.h"
#include "app-shared/clock.h"

namespace vtn {
namespace {

using nlohmann::json;
using testing::rejected;

class ProfileCommandsTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::unique_ptr<AppState> state = testing::make_state(dir.path());
  CommandEnv env{state.get(), nullptr, {}};
  const std::string passphrase = "profile keeper";

  void SetUp() override { ASSERT_TRUE(set_passphrase(*state, passphrase).has_value()); }

  CommandReply run(const std::string& name, json args = json::object()) { return testing::run(env, name, args); }

  std::vector<TimedDataPoint> stored(const std::string& profile) {
    std::lock_guard g(state->store_mutex);
    auto r = state->store.list_data_points_timed(profile);
    EXPECT_TRUE(r.has_value());
    return r.value_or(std::vector<TimedDataPoint>{});
  }
};

TEST_F(ProfileCommandsTest, CreateListAndRename) {
  EXPECT_EQ(run("create_profile", {{"id", "p2"}, {"name", "Zed"}}), CommandReply::null());
  EXPECT_EQ(run("create_profile", {{"id", "p1"}, {"name", "Mia"}}), CommandReply::null());
  EXPECT_EQ(run("upsert_data_point", {{"profileId", "p2"}, {"key", "full_name"}, {"value", "Zed Z"}}),
            CommandReply::null());
  EXPECT_EQ(run("list_profiles"), CommandReply::json(R"([{"id":"p1","name":"Mia"},{"id":"p2","name":"Zed"}])"));

  // Same id again: a new name, the same data points, a new place in name order.
  EXPECT_EQ(run("create_profile", {{"id", "p2"}, {"name", "Abe"}}), CommandReply::null());
  EXPECT_EQ(run("list_profiles"), CommandReply::json(R"([{"id":"p2","name":"Abe"},{"id":"p1","name":"Mia"}])"));
  EXPECT_EQ(run("list_data_points", {{"profileId", "p2"}}),
            CommandReply::json(R"([{"key":"full_name","value":"Zed Z"}])"));
}

TEST_F(ProfileCommandsTest, StringsReachTheVaultUntrimmed) {
  EXPECT_EQ(run("create_profile", {{"id", " id\u3000"}, {"name", ""}}), CommandReply::null());
  EXPECT_EQ(run("upsert_data_point", {{"profileId", " id\u3000"}, {"key", " k "}, {"value", "\u00A0v\n"}}),
            CommandReply::null());
  EXPECT_EQ(run("list_profiles"), CommandReply::json("[{\"id\":\" id\u3000\",\"name\":\"\"}]"));
  EXPECT_EQ(run("list_data_points", {{"profileId", " id\u3000"}}),
            CommandReply::json("[{\"key\":\" k \",\"value\":\"\u00A0v\\n\"}]"));
}

TEST_F(ProfileCommandsTest, UpsertReplacesValueAndTime) {
  run("create_profile", {{"id", "p"}, {"name", "P"}});
  {
    std::lock_guard g(state->store_mutex);
    ASSERT_TRUE(state->store.upsert_data_point_at("p", {"email", "old@example.org"}, 5).has_value());
  }
  const auto before = now_unix_secs();
  EXPECT_EQ(run("upsert_data_point", {{"profileId", "p"}, {"key", "email"}, {"value", "new@example.org"}}),
            CommandReply::null());
  EXPECT_EQ(run("upsert_data_point", {{"profileId", "p"}, {"key", "city"}, {"value", "Oslo"}}), CommandReply::null());
  const auto points = stored("p");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].key, "city");
  EXPECT_EQ(points[1].key, "email");
  EXPECT_EQ(points[1].value, "new@example.org");
  EXPECT_GE(points[1].updated_at, before);
  EXPECT_EQ(run("list_data_points", {{"profileId", "p"}}),
            CommandReply::json(R"([{"key":"city","value":"Oslo"},{"key":"email","value":"new@example.org"}])"));
}

TEST_F(ProfileCommandsTest, DataPointForAMissingProfileFailsInTheVault) {
  EXPECT_EQ(run("upsert_data_point", {{"profileId", "ghost"}, {"key", "k"}, {"value", "v"}}),
            rejected("db: FOREIGN KEY constraint failed"));
  EXPECT_TRUE(stored("ghost").empty());
}

TEST_F(ProfileCommandsTest, DeleteDataPoint) {
  run("create_profile", {{"id", "p"}, {"name", "P"}});
  run("upsert_data_point", {{"profileId", "p"}, {"key", "a"}, {"value", "1"}});
  run("upsert_data_point", {{"profileId", "p"}, {"key", "b"}, {"value", "2"}});
  EXPECT_EQ(run("delete_data_point", {{"profileId", "p"}, {"key", "a"}}), CommandReply::null());
  EXPECT_EQ(run("delete_data_point", {{"profileId", "p"}, {"key", "never there"}}), CommandReply::null());
  EXPECT_EQ(run("list_data_points", {{"profileId", "p"}}), CommandReply::json(R"([{"key":"b","value":"2"}])"));
  EXPECT_EQ(run("list_data_points", {{"profileId", "nobody"}}), CommandReply::json("[]"));
}

TEST_F(ProfileCommandsTest, DeleteProfileNeedsThePassphrase) {
  run("create_profile", {{"id", "p"}, {"name", "P"}});
  run("create_profile", {{"id", "empty"}, {"name", "E"}});
  run("upsert_data_point", {{"profileId", "p"}, {"key", "a"}, {"value", "1"}});
  run("upsert_data_point", {{"profileId", "p"}, {"key", "b"}, {"value", "2"}});

  struct Case {
    const char* why;
    std::string id;
    std::string passphrase;
    CommandReply answer;
  };
  const Case cases[] = {
      {"wrong passphrase", "p", "profile  keeper", rejected("Incorrect passphrase.")},
      {"no profile of that id", "nobody", passphrase, CommandReply::json("0")},
      {"a profile without data points", "empty", passphrase, CommandReply::json("0")},
      {"counts data points, passphrase trimmed", "p", "\u3000" + passphrase + " ", CommandReply::json("2")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run("delete_profile", {{"id", c.id}, {"passphrase", c.passphrase}}), c.answer) << c.why;
    if (c.answer.kind == CommandReply::Kind::Reject) {
      EXPECT_EQ(stored("p").size(), 2u) << "nothing deleted: " << c.why;
    }
  }
  EXPECT_EQ(run("list_profiles"), CommandReply::json("[]"));
  EXPECT_TRUE(stored("p").empty());
}

TEST_F(ProfileCommandsTest, DeleteProfileWithoutARecordOrWithADamagedOne) {
  run("create_profile", {{"id", "p"}, {"name", "P"}});
  std::filesystem::remove(dir.path() / "app-lock.json");
  EXPECT_EQ(run("delete_profile", {{"id", "p"}, {"passphrase", passphrase}}), rejected("No passphrase set."));

  { std::ofstream(dir.path() / "app-lock.json") << R"({"salt":"s","hash":"h"})"; }
  const auto reply = run("delete_profile", {{"id", "p"}, {"passphrase", passphrase}});
  ASSERT_EQ(reply.kind, CommandReply::Kind::Reject);
  EXPECT_THAT(reply.text, ::testing::HasSubstr("missing key `iters`"));
  EXPECT_EQ(run("list_profiles"), CommandReply::json(R"([{"id":"p","name":"P"}])"));
}

TEST_F(ProfileCommandsTest, ValuesSealedUnderAnotherKeyFailTheWholeList) {
  testing::TempDir other;
  const Key32 first_key = random_key();
  {
    auto seeding = testing::make_state(other.path(), first_key);
    ASSERT_TRUE(seeding->store.upsert_profile({"p", "P"}).has_value());
    ASSERT_TRUE(seeding->store.upsert_data_point_at("p", {"a", "1"}, 1).has_value());
  }
  auto reopened = testing::make_state(other.path(), random_key());
  reopened->unlocked->value = true;
  const CommandEnv other_env{reopened.get(), nullptr, {}};
  EXPECT_EQ(testing::run(other_env, "list_data_points", {{"profileId", "p"}}),
            rejected("crypto: decryption failed (wrong key or tampered data)"));
  EXPECT_EQ(testing::run(other_env, "list_profiles"), CommandReply::json(R"([{"id":"p","name":"P"}])"));
}

}  // namespace
}  // namespace vtn
