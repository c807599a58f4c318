// Messages, the lock gate, the session stamp and the write guard over a real vault file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app-shared/session_flag.h"
#include "core-crypto/seal.h"
#include "native-host/host.h"
#include "native-host/messages.h"
#include "native-host/reply.h"
#include "native-host/session_flag.h"
#include "support/host_sandbox.h"

namespace vtn::host {
namespace {

using testing::HostSandbox;

// A request with the exact text of its reply, member order included.
struct Exchange {
  std::string request;
  std::string reply;
};

// Runs the messages inside the test process, without pipes or frames, against a real vault file
// that is filled anew for each test.
class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zoe is saved before Al, so a list in insertion order would be noticed. "héllo!" has 6
    // characters but 7 bytes, which the length and range tests use, and it is the one value with a
    // time stamp.
    Store s = box.open_store();
    ASSERT_TRUE(s.upsert_profile({"p1", "Zoe"}));
    ASSERT_TRUE(s.upsert_profile({"p0", "Al"}));
    ASSERT_TRUE(s.upsert_data_point("p1", {"ten", "0123456789"}));
    ASSERT_TRUE(s.upsert_data_point("p1", {"empty", ""}));
    ASSERT_TRUE(s.upsert_data_point_at("p1", {"word", "héllo!"}, 77));
  }

  // stored tells whether the key came from storage; the guard for sealing writes depends on it.
  // The last member, key_confirmed, starts out false.
  HostVault vault(bool stored = true) { return HostVault{box.open_store(), stored, false}; }

  // Goes straight to dispatch_message and so past the lock gate, which handle_message applies and
  // a later test covers.
  std::string ask(HostVault& v, std::string_view request) {
    return reply_text(dispatch_message(v, parse_request(request), places));
  }

  // One vault serves the whole list, so a request sees the effects of those before it.
  void run(const std::vector<Exchange>& talk) {
    HostVault v = vault();
    for (const auto& [request, reply] : talk) EXPECT_EQ(ask(v, request), reply) << request;
  }

  HostSandbox box;
  // No places to search, which is why readBrowserAutofill answers with empty lists.
  AutofillPlaces places{std::nullopt, nullptr};
};

// The type is matched with its case. A number as type, a missing type and an array instead of an
// object all end in the same reply, while unknown extra members are ignored.
TEST_F(Messages, TypesAndMalformedRequests) {
  run({
      {R"({"type":"ping","extra":1})", R"({"ok":true,"pong":true})"},
      {R"({"type":"Ping"})", R"({"error":"unknown message","ok":false})"},
      {R"({"type":5})", R"({"error":"unknown message","ok":false})"},
      {R"({})", R"({"error":"unknown message","ok":false})"},
      {R"(["ping"])", R"({"error":"unknown message","ok":false})"},
      {R"({"type":"readBrowserAutofill"})", R"({"browsers":[],"entries":[],"ok":true})"},
  });
}

// createProfile on an existing id renames it and keeps its values: p1 becomes "Zed" and still
// counts 3. A missing name is stored as an empty one, which sorts first.
TEST_F(Messages, ProfilesAreListedByNameWithCounts) {
  run({
      {R"({"type":"listProfiles"})",
       R"({"ok":true,"profiles":[{"count":0,"id":"p0","name":"Al"},{"count":3,"id":"p1","name":"Zoe"}]})"},
      {R"({"type":"createProfile","name":"x"})", R"({"error":"id is required","ok":false})"},
      {R"({"type":"createProfile","id":"p1","name":"Zed"})", R"({"ok":true})"},
      {R"({"type":"createProfile","id":"p2"})", R"({"ok":true})"},
      {R"({"type":"listProfiles"})",
       R"({"ok":true,"profiles":[{"count":0,"id":"p2","name":""},{"count":0,"id":"p0","name":"Al"},)"
       R"({"count":3,"id":"p1","name":"Zed"}]})"},
  });
}

// The limit is inclusive and counts bytes: "héllo!" passes at 7 and is left out at 6. With a valid
// limit getVault names what it left out in "large", even when that list is empty; getVaultMeta
// drops such values without naming them. -1 and 10.5 count as no limit, so "large" is absent. An
// unknown profile reads as empty, not as an error.
TEST_F(Messages, VaultAndMetaWithValueLengthLimits) {
  run({
      {R"({"type":"getVault","profileId":"p1"})",
       R"({"ok":true,"vault":{"empty":"","ten":"0123456789","word":"héllo!"}})"},
      {R"({"type":"getVault","profileId":"p1","maxValueLen":0})",
       R"({"large":["ten","word"],"ok":true,"vault":{"empty":""}})"},
      {R"({"type":"getVault","profileId":"p1","maxValueLen":7})",
       R"({"large":["ten"],"ok":true,"vault":{"empty":"","word":"héllo!"}})"},
      {R"({"type":"getVault","profileId":"p1","maxValueLen":-1})",
       R"({"ok":true,"vault":{"empty":"","ten":"0123456789","word":"héllo!"}})"},
      {R"({"type":"getVault","profileId":"p1","maxValueLen":10.5})",
       R"({"ok":true,"vault":{"empty":"","ten":"0123456789","word":"héllo!"}})"},
      {R"({"type":"getVault","profileId":"p0"})", R"({"ok":true,"vault":{}})"},
      {R"({"type":"getVault","profileId":"p0","maxValueLen":3})", R"({"large":[],"ok":true,"vault":{}})"},
      {R"({"type":"getVaultMeta","profileId":"p1","maxValueLen":6})",
       R"({"meta":{"empty":{"updated_at":0,"value":""}},"ok":true})"},
      {R"({"type":"getVaultMeta","profileId":"p1","maxValueLen":7})",
       R"({"meta":{"empty":{"updated_at":0,"value":""},"word":{"updated_at":77,"value":"héllo!"}},"ok":true})"},
      {R"({"type":"getVaultMeta","profileId":"nobody"})", R"({"meta":{},"ok":true})"},
  });
}

TEST_F(Messages, FieldsAndByteRanges) {
  // U+FFFD in UTF-8, the replacement character that stands for a cut-off piece of a character.
  const std::string fffd = "\xEF\xBF\xBD";
  // Offsets and lengths are bytes, and done means that the range reaches the end: 4 + 3 = 7 of 10
  // is not done, 7 + 3 = 10 is. An offset of 50 is pulled back to the total of 10. The largest
  // 64-bit length must not overflow when added to offset 5. A negative offset and a length given
  // as a string fall back to their defaults, which here return the whole value.
  run({
      {R"({"type":"getField","profileId":"p1","key":"ten"})", R"({"ok":true,"value":"0123456789"})"},
      {R"({"type":"getField","profileId":"p1","key":"TEN"})", R"({"error":"no such field","ok":false})"},
      {R"({"type":"getField","profileId":"p1"})", R"({"error":"no such field","ok":false})"},
      {R"({"type":"getFieldChunk","profileId":"p1","key":"ten","offset":4,"len":3})",
       R"({"chunk":"456","done":false,"offset":4,"ok":true,"total":10})"},
      {R"({"type":"getFieldChunk","profileId":"p1","key":"ten","offset":7,"len":3})",
       R"({"chunk":"789","done":true,"offset":7,"ok":true,"total":10})"},
      {R"({"type":"getFieldChunk","profileId":"p1","key":"ten","offset":50})",
       R"({"chunk":"","done":true,"offset":10,"ok":true,"total":10})"},
      {R"({"type":"getFieldChunk","profileId":"p1","key":"ten","len":0})",
       R"({"chunk":"","done":false,"offset":0,"ok":true,"total":10})"},
      {R"({"type":"getFieldChunk","profileId":"p1","key":"ten","offset":5,"len":18446744073709551615})",
       R"({"chunk":"56789","done":true,"offset":5,"ok":true,"total":10})"},
      {R"({"type":"getFieldChunk","profileId":"p1","key":"ten","offset":-3,"len":"4"})",
       R"({"chunk":"0123456789","done":true,"offset":0,"ok":true,"total":10})"},
      // "héllo!": the é (2 bytes) is cut by the range end, and its tail starts the next range.
      {R"({"type":"getFieldChunk","profileId":"p1","key":"word","len":2})",
       R"({"chunk":"h)" + fffd + R"(","done":false,"offset":0,"ok":true,"total":7})"},
      {R"({"type":"getFieldChunk","profileId":"p1","key":"word","offset":2,"len":2})",
       R"({"chunk":")" + fffd + R"(l","done":false,"offset":2,"ok":true,"total":7})"},
      {R"({"type":"getFieldChunk","profileId":"p1","key":"nope"})", R"({"error":"no such field","ok":false})"},
  });
}

// updatedAt counts only as an integer: 1.5 and "12" become 0, while -5 is kept. A missing value is
// stored as an empty string, and deleting a key that does not exist succeeds. The limit of 1 in
// getVaultMeta hides ten and word, so the reply shows the new values and "empty".
TEST_F(Messages, WritesTakeTheirDefaults) {
  run({
      {R"({"type":"upsertData","profileId":"p1","key":"a","value":"x","updatedAt":1.5})", R"({"ok":true})"},
      {R"({"type":"upsertData","profileId":"p1","key":"b","value":"y","updatedAt":"12"})", R"({"ok":true})"},
      {R"({"type":"upsertData","profileId":"p1","key":"c","value":"z","updatedAt":-5})", R"({"ok":true})"},
      {R"({"type":"upsertData","profileId":"p1","key":"d"})", R"({"ok":true})"},
      {R"({"type":"upsertData","profileId":"p1","value":"v"})",
       R"({"error":"profileId and key are required","ok":false})"},
      {R"({"type":"upsertData","key":"k"})", R"({"error":"profileId and key are required","ok":false})"},
      {R"({"type":"getVaultMeta","profileId":"p1","maxValueLen":1})",
       R"({"meta":{"a":{"updated_at":0,"value":"x"},"b":{"updated_at":0,"value":"y"},)"
       R"("c":{"updated_at":-5,"value":"z"},"d":{"updated_at":0,"value":""},"empty":{"updated_at":0,"value":""}},"ok":true})"},
      {R"({"type":"deleteData","profileId":"p1","key":"never"})", R"({"ok":true})"},
      {R"({"type":"deleteData","profileId":"p1","key":"a"})", R"({"ok":true})"},
      {R"({"type":"deleteData","profileId":"p1"})", R"({"error":"profileId and key are required","ok":false})"},
      {R"({"type":"getField","profileId":"p1","key":"a"})", R"({"error":"no such field","ok":false})"},
  });
}

TEST_F(Messages, StoreErrorsComeBackInTheirDebugForm) {
  HostVault v = vault();
  // A value needs an existing profile row. The database supplies the middle of the message, so
  // only its two ends are checked.
  const std::string unknown_profile = ask(v, R"({"type":"upsertData","profileId":"ghost","key":"k","value":"v"})");
  EXPECT_TRUE(unknown_profile.starts_with(R"j({"error":"Db()j")) << unknown_profile;
  EXPECT_TRUE(unknown_profile.ends_with(R"(","ok":false})")) << unknown_profile;

  // One value of p1 sealed under another key spoils every read of p1's values, but not the profile list;
  // also when it arrives, through the other program's connection, after a read of the same field.
  EXPECT_EQ(ask(v, R"({"type":"getField","profileId":"p1","key":"ten"})"), R"({"ok":true,"value":"0123456789"})");
  ASSERT_TRUE(box.open_store_with(random_key()).upsert_data_point("p1", {"alien", "x"}));
  for (const char* req : {R"({"type":"getVault","profileId":"p1"})", R"({"type":"getVaultMeta","profileId":"p1"})",
                          R"({"type":"getField","profileId":"p1","key":"ten"})",
                          R"({"type":"getField","profileId":"p1","key":"missing"})",
                          R"({"type":"getFieldChunk","profileId":"p1","key":"ten"})"}) {
    // Even getField for "missing" fails this way instead of with "no such field", because the
    // values of the profile are opened before the key is looked up.
    EXPECT_EQ(ask(v, req), R"j({"error":"Crypto(Open)","ok":false})j") << req;
  }
  // The count rises to 4 with "alien" included, as listing profiles opens no values.
  EXPECT_EQ(ask(v, R"({"type":"listProfiles"})"),
            R"({"ok":true,"profiles":[{"count":0,"id":"p0","name":"Al"},{"count":4,"id":"p1","name":"Zoe"}]})");
}

TEST_F(Messages, SealingWritesAreRefusedUnlessTheKeyIsTheVaults) {
  // Built from the program's own constants, so this test checks which refusal is chosen and not
  // its wording.
  const std::string no_key = reply_text(error_reply(kNoStoredKeyText));
  const std::string wrong_key = reply_text(error_reply(kWrongKeyText));
  const std::string upsert = R"({"type":"upsertData","profileId":"p1","key":"ten","value":"changed"})";
  {
    // Both keys are random and fit nothing in the vault; the stored flag alone decides the text.
    // Without a stored key the complaint is that there is none, with one that it does not open the
    // vault.
    HostVault run_key{box.open_store_with(random_key()), false, false};
    EXPECT_EQ(ask(run_key, upsert), no_key);
    HostVault other_key{box.open_store_with(random_key()), true, false};
    EXPECT_EQ(ask(other_key, upsert), wrong_key);
  }
  Store s = box.open_store();
  // Neither refused write may have touched the value.
  EXPECT_EQ(s.profile_values("p1").value().at("ten"), "0123456789");

  // The vault's own key writes; so does a stored key while the vault holds no value to judge it by.
  HostVault right = vault();
  EXPECT_EQ(ask(right, upsert), R"({"ok":true})");
  // The accepted write leaves the key marked as confirmed for this vault.
  EXPECT_TRUE(right.key_confirmed);
  HostSandbox empty;
  // A sandbox of its own, whose vault holds no sealed value yet.
  HostVault fresh{empty.open_store(), true, false};
  EXPECT_EQ(ask(fresh, R"({"type":"createProfile","id":"n"})"), R"({"ok":true})");
  EXPECT_EQ(ask(fresh, R"({"type":"upsertData","profileId":"n","key":"k","value":"v"})"), R"({"ok":true})");
}

// A vault whose only sealed values are saved forms: the key is judged by them too.
TEST(SharedVault, ASavedFormAloneShowsAKeyThatDoesNotFit) {
  HostSandbox box;
  {
    Store s = box.open_store();
    ASSERT_TRUE(s.upsert_profile({"p", "Ann"}));
    // Saves a form and no data point, so a check that looked at data points alone would find
    // nothing against the wrong key and let the write through.
    ASSERT_TRUE(s.save_version("p:w9", {{"name", "W-9"}}, 1));
  }
  AutofillPlaces places{std::nullopt, nullptr};
  HostVault wrong{box.open_store_with(random_key()), true, false};
  EXPECT_EQ(reply_text(dispatch_message(wrong, parse_request(R"({"type":"upsertData","profileId":"p","key":"k","value":"v"})"), places)),
            reply_text(error_reply(kWrongKeyText)));
  // A profile without values has no entry in the counts, so 0 here means that nothing was written.
  EXPECT_EQ(box.open_store().data_point_counts().value().count("p"), 0u);
  // The same request with the fitting key succeeds, which ties the refusal to the key.
  HostVault right{box.open_store(), true, false};
  EXPECT_EQ(reply_text(dispatch_message(right, parse_request(R"({"type":"upsertData","profileId":"p","key":"k","value":"v"})"), places)),
            R"({"ok":true})");
}

// Writes that seal nothing lose nothing: a profile row and a deletion go ahead under any key.
TEST_F(Messages, WritesThatSealNothingAreNeverRefused) {
  // Covers both situations in which a sealing write would be refused.
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "another stored key" : "a run-only key");
    HostVault v{box.open_store_with(random_key()), stored, false};
    EXPECT_EQ(ask(v, R"({"type":"createProfile","id":"p1","name":"renamed"})"), R"({"ok":true})");
    EXPECT_EQ(ask(v, R"({"type":"deleteData","profileId":"p1","key":"empty"})"), R"({"ok":true})");
    // Puts the name back, so the second round and the checks at the end start from the same state.
    EXPECT_EQ(ask(v, R"({"type":"createProfile","id":"p1","name":"Zoe"})"), R"({"ok":true})");
    // These writes do not need the key to be judged, so it stays unconfirmed.
    EXPECT_FALSE(v.key_confirmed);
  }
  Store s = box.open_store();
  // Index 1 because the list is sorted by name and Al comes first.
  EXPECT_EQ(s.list_profiles().value().at(1), (Profile{"p1", "Zoe"}));
  EXPECT_EQ(s.profile_values("p1").value(),
            (std::map<std::string, std::string>{{"ten", "0123456789"}, {"word", "héllo!"}}));
}

TEST_F(Messages, LockGateLetsOnlyPingThroughWhileLocked) {
  HostVault v = vault();
  const std::string locked =
      R"({"error":"the desktop app is locked — unlock it to use the shared vault","locked":true,"ok":false})";
  // The size is in bytes, and the dash takes three of them.
  EXPECT_EQ(kLockedText.size(), 63u);
  // handle_message receives the session state as an argument, so both states can be tried without
  // a flag file or a clock.
  auto gate = [&](std::string_view req, bool active) {
    return reply_text(handle_message(v, parse_request(req), active, places));
  };
  EXPECT_EQ(gate(R"({"type":"ping"})", false), R"({"ok":true,"pong":true})");
  EXPECT_EQ(gate(R"({"type":"getVault","profileId":"p0"})", false), locked);
  // An empty body is "locked" while locked and "unknown message" once unlocked: the gate comes
  // before the look at the type.
  EXPECT_EQ(gate("", false), locked);
  EXPECT_EQ(gate(R"({"type":"getVault","profileId":"p0"})", true), R"({"ok":true,"vault":{}})");
  EXPECT_EQ(gate("", true), R"({"error":"unknown message","ok":false})");
  EXPECT_EQ(reply_text(vault_unavailable_reply("Db(unable to open database file)")),
            R"j({"error":"vault unavailable (Db(unable to open database file)). Run the Veltrane app once to create it.","ok":false})j");
}

// The folder is taken as given: an empty name is the current folder, a trailing slash changes nothing.
TEST(SharedVault, OpensVaultDbInTheDataDirectoryAsGiven) {
  HostSandbox box;
  ASSERT_TRUE(box.open_store().upsert_profile({"p", "P"}));
  // An empty folder name resolves against the working directory, so the test moves into the data
  // folder for a while.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(box.data_dir());
  // The working directory belongs to the whole process and must be restored even when an ASSERT
  // returns early. back is declared after box and so destroyed first, which leaves the folder
  // before the sandbox is cleaned up.
  struct Back {
    std::filesystem::path to;
    ~Back() { std::filesystem::current_path(to); }
  } back{before};
  for (const std::string& dir : {std::string(), box.data_dir(), box.data_dir() + "/"}) {
    auto vault = open_shared_vault(dir, {box.key(), true});
    ASSERT_TRUE(vault) << dir << ": " << vault.error();
    EXPECT_EQ(vault->store.list_profiles().value(), (std::vector<Profile>{{"p", "P"}})) << dir;
  }
}

TEST(SessionStamp, FreshForAtMost120SecondsAndNeverFromTheFuture) {
  constexpr std::int64_t now = 1'700'000'000;
  // The limit is inclusive: an age of 120 s is fresh and 121 s is not. A stamp just one second
  // ahead of the clock is rejected.
  const std::vector<std::pair<std::int64_t, bool>> cases{
      {now - 120, true}, {now - 121, false}, {now, true}, {now + 1, false}, {0, false},
  };
  for (const auto& [stamp, fresh] : cases) EXPECT_EQ(stamp_is_fresh(stamp, now), fresh) << now - stamp;
  constexpr auto lo = std::numeric_limits<std::int64_t>::min();
  constexpr auto hi = std::numeric_limits<std::int64_t>::max();
  EXPECT_FALSE(stamp_is_fresh(lo, hi));  // the difference does not wrap into range
  EXPECT_TRUE(stamp_is_fresh(hi - 120, hi));
  // Computed in 64 bits, lo - hi would wrap round to 1 and make a stamp from the far future look
  // one second old.
  EXPECT_FALSE(stamp_is_fresh(hi, lo));
}

TEST(SessionFlag, IsReadAfreshFromTheDataDirectory) {
  HostSandbox box;
  platform::LinuxFiles files;
  // The time is taken once and passed in, so ages of exactly 120 and 121 s can be tested while the
  // real clock moves on.
  const auto now = testing::unix_now();
  EXPECT_FALSE(app_session_active(files, box.data_dir(), now));
  box.write_session_flag(" +" + std::to_string(now - 120) + "\n");
  EXPECT_TRUE(app_session_active(files, box.data_dir(), now));
  box.write_session_flag(std::to_string(now - 121));
  EXPECT_FALSE(app_session_active(files, box.data_dir(), now));
  box.write_session_flag(std::to_string(now) + "x");
  EXPECT_FALSE(app_session_active(files, box.data_dir(), now));
}

// One reader for a whole run: each request is judged on the flag as it is at that moment, whether the
// desktop program replaces it, the file is written in place or removed, and as the clock moves on.
TEST(SessionFlag, OneReaderForTheRunFollowsEveryChange) {
  HostSandbox box;
  platform::LinuxFiles files;
  // Lives through all the steps, so anything it remembers from one step could give a wrong answer
  // in a later one.
  SessionFlag flag(files, box.data_dir());
  const auto now = testing::unix_now();
  const std::filesystem::path dir = box.data_dir();
  // act changes the file, at is the clock reading handed to the reader, and active is the expected
  // answer.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::int64_t at;
    bool active;
  };
  // The steps build on one another. "time passes" leaves the file alone and asks at now + 121
  // about a stamp of now, so the age alone ends the session, and the heartbeat then renews it for
  // the same moment.
  const Step steps[] = {
      {"no flag", [] {}, now, false},
      {"unlocked by the app", [&] { write_session_flag(files, dir, now); }, now, true},
      {"asked again", [] {}, now, true},
      {"time passes", [] {}, now + 121, false},
      {"heartbeat", [&] { write_session_flag(files, dir, now + 121); }, now + 121, true},
      {"locked by the app", [&] { clear_session_flag(files, dir); }, now + 121, false},
      {"written in place", [&] { box.write_session_flag(std::to_string(now)); }, now, true},
      {"half written", [&] { box.write_session_flag(""); }, now, false},
      {"written in place again", [&] { box.write_session_flag(" +" + std::to_string(now - 120) + "\n"); }, now, true},
      {"a folder in its place", [&] {
         // The file has to go first, since a directory cannot be created over it. What is left
         // exists under the right name but cannot be read as a flag.
         std::filesystem::remove(dir / "app-session.flag");
         std::filesystem::create_directory(dir / "app-session.flag");
       }, now, false},
  };
  for (const Step& st : steps) {
    st.act();
    EXPECT_EQ(flag.active(st.at), st.active) << st.what;
    // Asks a second time, so a repeated question must give the same answer, and compares it with a
    // function that reads the file anew.
    EXPECT_EQ(flag.active(st.at), app_session_active(files, dir, st.at)) << st.what << ", against a fresh read";
  }
}

}  // namespace
}  // namespace vtn::host
