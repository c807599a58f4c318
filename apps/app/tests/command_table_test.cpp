// The program's command table against the command set the web interface relies on, and the lock
// column over every row, through dispatch_command.
#include "command_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app_lock.h"
#include "app_test_env.h"
#include "dispatcher.h"

namespace vtn {
namespace {

using nlohmann::json;

// What one table row must say. The keys stand in argument order and are compared by index, so
// swapping two of them fails even if the same names remain.
struct Expected {
  Lock lock;
  Run run;
  std::vector<std::pair<std::string, ArgKind>> keys;
};

constexpr auto T = ArgKind::Text;
constexpr auto I = ArgKind::Integer;
constexpr auto B = ArgKind::ByteArray;

// Every command the web interface may call, with its keys in order and kinds.
const std::map<std::string, Expected>& command_set() {
  // Built on the first call and shared afterwards. A std::map initializer silently keeps one of
  // two entries with the same name, so a new command needs a name not yet listed here.
  static const std::map<std::string, Expected> set = {
      {"greet", {Lock::No, Run::Sync, {{"name", T}}}},
      {"create_profile", {Lock::Yes, Run::Sync, {{"id", T}, {"name", T}}}},
      {"list_profiles", {Lock::Yes, Run::Sync, {}}},
      {"delete_profile", {Lock::Yes, Run::Sync, {{"id", T}, {"passphrase", T}}}},
      {"list_data_points", {Lock::Yes, Run::Sync, {{"profileId", T}}}},
      {"upsert_data_point", {Lock::Yes, Run::Sync, {{"profileId", T}, {"key", T}, {"value", T}}}},
      {"delete_data_point", {Lock::Yes, Run::Sync, {{"profileId", T}, {"key", T}}}},
      {"catalog_search", {Lock::No, Run::Sync, {{"query", T}}}},
      {"catalog_get", {Lock::No, Run::Sync, {{"entryId", T}}}},
      {"autofill_for", {Lock::Yes, Run::Sync, {{"profileId", T}, {"entryId", T}}}},
      {"save_filled_form", {Lock::Yes, Run::Sync, {{"profileId", T}, {"entryId", T}}}},
      {"sign_form", {Lock::Yes, Run::Sync, {{"profileId", T}, {"entryId", T}}}},
      {"save_brought_form",
       {Lock::Yes, Run::Sync, {{"profileId", T}, {"name", T}, {"fieldsFilled", I}, {"fieldsTotal", I}, {"pdf", B}}}},
      {"list_saved_forms", {Lock::Yes, Run::Sync, {{"profileId", T}}}},
      {"saved_form_pdf", {Lock::Yes, Run::Sync, {{"instanceId", T}, {"versionNo", I}}}},
      {"sign_saved_form", {Lock::Yes, Run::Sync, {{"instanceId", T}}}},
      {"form_signatures", {Lock::Yes, Run::Sync, {{"profileId", T}, {"entryId", T}}}},
      {"open_submit_url", {Lock::No, Run::Sync, {{"url", T}}}},
      {"save_to_desktop", {Lock::No, Run::Sync, {{"bytes", B}, {"filename", T}}}},
      {"register_companion", {Lock::No, Run::Sync, {{"extensionId", T}}}},
      {"unlock_pdf", {Lock::No, Run::Task, {{"pdf", B}}}},
      {"relock_pdf", {Lock::No, Run::Task, {{"pdf", B}, {"original", B}}}},
      {"lock_status", {Lock::No, Run::Sync, {}}},
      {"set_passphrase", {Lock::No, Run::Sync, {{"passphrase", T}}}},
      {"unlock", {Lock::No, Run::Sync, {{"passphrase", T}}}},
      {"lock_app", {Lock::No, Run::Sync, {}}},
      {"export_vault", {Lock::Yes, Run::Sync, {{"profileId", T}, {"passphrase", T}}}},
      {"import_vault", {Lock::Yes, Run::Sync, {{"profileId", T}, {"passphrase", T}, {"bytes", B}}}},
      {"core_modules", {Lock::No, Run::Sync, {}}},
      {"demo_autofill", {Lock::No, Run::Sync, {}}},
      {"download_form", {Lock::No, Run::Task, {{"url", T}}}},
      {"guide_video", {Lock::No, Run::Task, {}}},
      {"script_font", {Lock::No, Run::Task, {{"name", T}}}},
      {"web_search", {Lock::No, Run::Task, {{"query", T}}}},
  };
  return set;
}

// The check runs from the table to the set: a row that is not in the set, or differs from it in
// lock, run mode, keys or kinds, fails. In the other direction, presence is asked of the ten names
// at the end.
TEST(CommandTable, EveryRowMatchesTheCommandSet) {
  std::set<std::string> present;
  for (const CommandRow& row : command_table()) {
    const std::string name(row.name);
    SCOPED_TRACE(name);
    // insert reports false in second when the name was already there, which is how a duplicate row
    // shows up.
    EXPECT_TRUE(present.insert(name).second) << "listed twice";
    const auto it = command_set().find(name);
    // This must be an ASSERT, since the lines after it read it->second, which does not exist for
    // the end iterator.
    ASSERT_NE(it, command_set().end()) << "not a command of the web interface";
    EXPECT_EQ(row.lock, it->second.lock);
    EXPECT_EQ(row.run, it->second.run);
    // The counts must agree before the loop, because it indexes the expected keys by the row's own
    // count.
    ASSERT_EQ(row.key_count, it->second.keys.size());
    for (std::size_t i = 0; i < row.key_count; ++i) {
      EXPECT_EQ(row.keys[i], it->second.keys[i].first) << "key " << i;
      EXPECT_EQ(row.kinds[i], it->second.keys[i].second) << "kind of " << row.keys[i];
    }
  }
  for (const char* mine : {"lock_status", "set_passphrase", "unlock", "lock_app", "create_profile", "list_profiles",
                           "delete_profile", "list_data_points", "upsert_data_point", "delete_data_point"}) {
    EXPECT_TRUE(present.contains(mine)) << mine;
  }
}

TEST(CommandTable, NamesMatchWholeAndCaseSensitive) {
  // Each variant is one small step from a real name: a changed letter, a space or line break at an
  // edge, a missing last character. Trimming, case folding or prefix matching in find_command
  // would let one through.
  for (const char* name : {"Lock_status", "lock_status ", " lock_status", "lockStatus", "LOCK_STATUS", "lock_statu",
                           "lock_status\n", ""}) {
    EXPECT_EQ(find_command(command_table(), name), nullptr) << "[" << name << "]";
  }
  EXPECT_NE(find_command(command_table(), "lock_status"), nullptr);
  EXPECT_TRUE(is_command("lock_status"));
  EXPECT_FALSE(is_command("Lock_status"));
}

// Everything in the folders a command could touch, by path.
std::map<std::string, std::string> snapshot(const std::vector<std::filesystem::path>& roots) {
  std::map<std::string, std::string> files;
  for (const auto& root : roots) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      // Folders are recorded too, so a newly made empty folder counts as a change. A file that
      // cannot be read is entered as "?" instead of ending the walk. Comparing two snapshots then
      // shows added, removed and rewritten files, but not changed timestamps.
      files[e.path().string()] = e.is_regular_file() ? testing::read_file(e.path()).value_or("?") : "<dir>";
    }
  }
  return files;
}

// The lock rule lives in the table alone: every command that takes the state is behind it, except the ones
// that manage the lock itself and the downloads that take it only for the cache in its data folder.
TEST(CommandTable, EveryVaultCommandIsBehindTheLock) {
  const std::set<std::string_view> open = {"lock_status", "set_passphrase", "unlock", "lock_app", "guide_video",
                                           "script_font"};
  // A row that is neither in the open list nor takes the state is passed over here; its lock value
  // is checked against the command set above.
  for (const CommandRow& row : command_table()) {
    if (open.contains(row.name)) {
      EXPECT_EQ(row.lock, Lock::No) << row.name;
    } else if (row.takes_state) {
      EXPECT_EQ(row.lock, Lock::Yes) << row.name;
    }
  }
}

// Seeds real data, locks, and sends each guarded command arguments it could act on. A missing lock
// check would therefore show as another reply, a queued task, an opened address or a changed file.
TEST(CommandTable, EveryGuardedCommandIsRefusedWhileLockedAndChangesNothing) {
  testing::TempDir data, desktop, app_data;
  auto state = testing::make_state(data.path());
  const std::string passphrase = "locked out";
  ASSERT_TRUE(set_passphrase(*state, passphrase).has_value());
  {
    // The mutex is held just for the seeding; the block ends before lock_app and the dispatched
    // commands run.
    std::lock_guard g(state->store_mutex);
    ASSERT_TRUE(state->store.upsert_profile({"p1", "Pat"}).has_value());
    // The data point's key is "p1", the same text as the profile's id. The argument loop below can
    // then send "p1" for each text key except the passphrase and still name existing data in both
    // roles.
    ASSERT_TRUE(state->store.upsert_data_point_at("p1", {"p1", "value"}, 1).has_value());
  }
  lock_app(*state);

  std::vector<std::string> opened;
  // The remaining folders share the desktop directory, so the three roots in the snapshot cover
  // each path given here. Addresses are recorded instead of opened.
  AppHandle app{.app_data_dir = app_data.path(),
                .desktop_dir = desktop.path(),
                .documents_dir = desktop.path(),
                .home_dir = desktop.path(),
                .exe_dir = desktop.path(),
                .open_url = [&](const std::string& url) -> std::expected<void, std::string> {
                  opened.push_back(url);
                  return {};
                }};
  std::vector<std::function<void()>> tasks;
  // Tasks are collected and not run, so a guarded command that got as far as the task runner is
  // caught by the empty check below.
  CommandEnv env{state.get(), &app, [&](std::function<void()> t) { tasks.push_back(std::move(t)); }};

  // Taken after locking, so the files written by set_passphrase and the seeding belong to the
  // starting point.
  const auto before = snapshot({data.path(), desktop.path(), app_data.path()});
  int guarded = 0;
  for (const CommandRow& row : command_table()) {
    if (row.lock != Lock::Yes) continue;
    ++guarded;
    // Arguments a body would act on: the seeded profile and key, the right passphrase.
    json args = json::object();
    for (std::size_t i = 0; i < row.key_count; ++i) {
      const std::string key(row.keys[i]);
      switch (row.kinds[i]) {
        // The right passphrase is sent so that a refusal can only be due to the lock, not to a
        // failed passphrase check.
        case ArgKind::Text: args[key] = key == "passphrase" ? passphrase : "p1"; break;
        case ArgKind::Integer: args[key] = 1; break;
        case ArgKind::ByteArray: args[key] = json::array({37, 80, 68, 70}); break;
      }
    }
    const auto reply = testing::call_command(env, CommandCall{std::string(row.name), args});
    ASSERT_TRUE(reply.has_value()) << row.name;
    EXPECT_EQ(*reply, CommandReply::reject("locked \u2014 unlock the app first")) << row.name;
  }
  // Keeps the test from passing without having tried anything, as it would if the table's lock
  // column were Lock::No throughout.
  EXPECT_GE(guarded, 6);
  EXPECT_TRUE(tasks.empty());
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(snapshot({data.path(), desktop.path(), app_data.path()}), before);

  // The lock commands themselves work while locked.
  EXPECT_EQ(testing::run(env, "lock_status"), CommandReply::json(R"({"has_passphrase":true,"unlocked":false})"));
  // Unlocking comes last, because the status line before it must still report a locked app after
  // the refused calls. Reading the data point back then shows that the seeded value survived them.
  EXPECT_EQ(testing::run(env, "unlock", {{"passphrase", passphrase}}), CommandReply::null());
  EXPECT_EQ(testing::run(env, "list_data_points", {{"profileId", "p1"}}),
            CommandReply::json(R"([{"key":"p1","value":"value"}])"));
}

}  // namespace
}  // namespace vtn
