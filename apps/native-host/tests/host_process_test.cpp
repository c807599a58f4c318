// The real orvanta-host over pipes, in a sandbox that stands in for the user's machine.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core-crypto/seal.h"
#include "support/host_sandbox.h"

namespace vtn::host::testing {
namespace {

// Replies are compared as exact text, so the alphabetical member order is part of what is checked.
const std::string kLocked =
    R"j({"error":"the desktop app is locked — unlock it to use the shared vault","locked":true,"ok":false})j";

// Each test gets a new sandbox with a stored vault key but no session flag. The host therefore
// starts out locked until a test calls mark_unlocked or writes a flag.
class HostProgram : public ::testing::Test {
 protected:
  void SetUp() override { box.write_vault_key(); }

  // Sends every request in one write, then reads one reply per request.
  std::vector<std::string> exchange(const std::vector<std::string>& requests) {
    // No reply is read before the whole batch is written, so the host has to find the frame
    // borders itself and answer in order.
    HostProcess host(box.env());
    std::string all;
    for (const auto& r : requests) all += frame(r);
    EXPECT_TRUE(host.send(all));
    std::vector<std::string> replies;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      auto reply = host.read_frame();
      // A missing reply ends the loop, and the shorter list then fails the caller's comparison.
      if (!reply) break;
      replies.push_back(*reply);
    }
    // End of input is the host's signal to stop. Nothing may be left in the pipe, so a surplus
    // reply shows up here, and the exit code has to be 0.
    host.close_input();
    EXPECT_EQ(host.read_rest(), "");
    EXPECT_EQ(host.wait_exit(), 0);
    return replies;
  }

  HostSandbox box;
};

// The body that is not JSON gets the locked reply and not "unknown message": while locked,
// everything but a ping is turned away before its type matters.
TEST_F(HostProgram, LockedHostAnswersOnlyPing) {
  const auto replies = exchange({R"j({"type":"ping"})j", R"j({"type":"getVault","profileId":"p"})j", "not json"});
  EXPECT_EQ(replies, (std::vector<std::string>{R"j({"ok":true,"pong":true})j", kLocked, kLocked}));
}

// One host process serves all the cases, so a host that read the flag just once at startup would
// fail.
TEST_F(HostProgram, SessionFlagDecidesEachRequest) {
  // The stamps keep well away from the limit, so a slow run does not change the outcome: now - 60
  // has a minute to spare, while now - 600 and now + 3600 are far outside. Surrounding whitespace
  // and a leading plus are accepted; a trailing "x" spoils the whole flag.
  const auto now = unix_now();
  struct Case {
    std::string flag;
    bool active;
  };
  // Ages near 120 s are checked without a clock in the unit tests; here the host reads its own clock.
  const std::vector<Case> cases{
      {" " + std::to_string(now - 60) + "\n", true},
      {"+" + std::to_string(now - 60), true},
      {std::to_string(now - 600), false},
      {std::to_string(now + 3600), false},
      {std::to_string(now) + "x", false},
      {"", false},
      {"-", false},
  };
  // The store is opened directly and does not depend on the session flag. The profile has no
  // values, hence the count of 0 in the unlocked reply.
  box.open_store().upsert_profile({"p", "P"});
  HostProcess host(box.env());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    box.write_session_flag(c.flag);
    ASSERT_TRUE(host.send_frame(R"j({"type":"listProfiles"})j"));
    EXPECT_EQ(host.read_frame(), c.active ? R"j({"ok":true,"profiles":[{"count":0,"id":"p","name":"P"}]})j" : kLocked);
  }
  ::unlink((box.data_dir() + "/app-session.flag").c_str());
  // With the file gone the running host answers as it does for a flag it cannot parse.
  ASSERT_TRUE(host.send_frame(R"j({"type":"listProfiles"})j"));
  EXPECT_EQ(host.read_frame(), kLocked);
}

// The sandbox is locked here as well, yet the reply is about the vault: a vault that cannot be
// opened is reported ahead of the lock, and for ping too. The host keeps running and answers both
// requests.
TEST_F(HostProgram, MissingDataDirectoryGivesVaultUnavailableEvenForPing) {
  auto env = box.env();
  for (auto& e : env) {
    // The parent folder exists and its "missing" subfolder does not, so opening the database
    // fails.
    if (e.starts_with("VTN_DATA_DIR=")) e += "/missing";
  }
  HostProcess host(env);
  ASSERT_TRUE(host.send(frame(R"j({"type":"ping"})j") + frame(R"j({"type":"getVault"})j")));
  for (int i = 0; i < 2; ++i) {
    const auto reply = host.read_frame();
    ASSERT_TRUE(reply);
    // The text between the parentheses comes from the database layer, so just the fixed beginning
    // and end are compared.
    EXPECT_TRUE(reply->starts_with(R"j({"error":"vault unavailable (Db()j")) << *reply;
    EXPECT_TRUE(reply->ends_with(R"j(). Run the Veltrane app once to create it.","ok":false})j")) << *reply;
  }
  // Opening must not create the folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(box.data_dir() + "/missing"));
}

TEST_F(HostProgram, AnswersEveryMessageWhileUnlocked) {
  box.mark_unlocked();
  {
    // Ends the test's own connection before the host starts.
    Store s = box.open_store();
    ASSERT_TRUE(s.upsert_profile({"p1", "Zoe"}));
    ASSERT_TRUE(s.upsert_data_point("p1", {"city", "Zürich"}));
  }
  // The pairs form one conversation in which later replies depend on earlier writes: p1 counts 2
  // values after full_name joins city, and city is gone after deleteData. Lengths and offsets are
  // in bytes. "Zürich" has 7 because ü takes two, so it just fits maxValueLen 7 while the 17-byte
  // full_name is listed as large; offset 1 with len 2 cuts out exactly the ü.
  const std::vector<std::pair<std::string, std::string>> talk{
      {R"j({"type":"ping","extra":1})j", R"j({"ok":true,"pong":true})j"},
      {R"j({"type":"createProfile","id":"p2","name":"Al"})j", R"j({"ok":true})j"},
      {R"j({"type":"createProfile","name":"x"})j", R"j({"error":"id is required","ok":false})j"},
      {R"j({"type":"upsertData","profileId":"p1","key":"full_name","value":"Zoë Q — 東京","updatedAt":1700000000})j",
       R"j({"ok":true})j"},
      {R"j({"type":"upsertData","profileId":"p1"})j", R"j({"error":"profileId and key are required","ok":false})j"},
      {R"j({"type":"listProfiles"})j",
       R"j({"ok":true,"profiles":[{"count":0,"id":"p2","name":"Al"},{"count":2,"id":"p1","name":"Zoe"}]})j"},
      {R"j({"type":"getVault","profileId":"p1"})j", R"j({"ok":true,"vault":{"city":"Zürich","full_name":"Zoë Q — 東京"}})j"},
      {R"j({"type":"getVault","profileId":"p1","maxValueLen":7})j",
       R"j({"large":["full_name"],"ok":true,"vault":{"city":"Zürich"}})j"},
      {R"j({"type":"getVaultMeta","profileId":"p1"})j",
       R"j({"meta":{"city":{"updated_at":0,"value":"Zürich"},"full_name":{"updated_at":1700000000,"value":"Zoë Q — 東京"}},"ok":true})j"},
      {R"j({"type":"getField","profileId":"p1","key":"city"})j", R"j({"ok":true,"value":"Zürich"})j"},
      {R"j({"type":"getField","profileId":"p1","key":"nope"})j", R"j({"error":"no such field","ok":false})j"},
      {R"j({"type":"getFieldChunk","profileId":"p1","key":"city","offset":1,"len":2})j",
       R"j({"chunk":"ü","done":false,"offset":1,"ok":true,"total":7})j"},
      {R"j({"type":"deleteData","profileId":"p1","key":"city"})j", R"j({"ok":true})j"},
      {R"j({"type":"getField","profileId":"p1","key":"city"})j", R"j({"error":"no such field","ok":false})j"},
      {R"j({"type":"readBrowserAutofill"})j", R"j({"browsers":[],"entries":[],"ok":true})j"},
      {R"j({"type":"Ping"})j", R"j({"error":"unknown message","ok":false})j"},
      {R"j([1,2,3])j", R"j({"error":"unknown message","ok":false})j"},
  };
  // Split into two lists because exchange sends all requests in one write and returns the replies
  // in the same order.
  std::vector<std::string> requests;
  std::vector<std::string> expected;
  for (const auto& [req, rep] : talk) {
    requests.push_back(req);
    expected.push_back(rep);
  }
  EXPECT_EQ(exchange(requests), expected);
}

TEST_F(HostProgram, BodiesThatAreNotOneJsonValueReadAsEmptyObject) {
  box.mark_unlocked();
  const std::string unknown = R"j({"error":"unknown message","ok":false})j";
  const std::string pong = R"j({"ok":true,"pong":true})j";
  // Makes a ping with an extra member of the given number of nested arrays. The outer object adds
  // one level, so 127 arrays reach depth 128, which still parses, and 128 arrays reach 129, which
  // does not.
  auto nested = [](int arrays) {
    return R"j({"type":"ping","x":)j" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
  };
  // A body that fails to parse is treated as {}, which has no type. With a repeated member the
  // last one wins, so ping followed by x is unknown and x followed by ping is a pong. The explicit
  // 18 counts 15 characters of object, the NUL and "{}"; without it the string would end at the
  // NUL. The last case must not exhaust the parser's stack, since exchange still expects exit code
  // 0.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", unknown},
      {"{\"type\":\"ping\"", unknown},
      {"{\"type\":\"ping\"} {}", unknown},
      {std::string("{\"type\":\"ping\"}\0{}", 18), unknown},
      {"\xEF\xBB\xBF{\"type\":\"ping\"}", unknown},
      {"{\"type\":\"pi\xffng\"}", unknown},
      {"{\"type\":\"ping\",\"type\":\"x\"}", unknown},
      {"{\"type\":\"x\",\"type\":\"ping\"}", pong},
      {nested(127), pong},  // 128 levels with the outer object
      {nested(128), unknown},
      {std::string(200000, '['), unknown},
  };
  std::vector<std::string> requests;
  std::vector<std::string> expected;
  for (const auto& [req, rep] : cases) {
    requests.push_back(req);
    expected.push_back(rep);
  }
  EXPECT_EQ(exchange(requests), expected);
}

TEST_F(HostProgram, InputThatEndsOrOverflowsEndsTheHostQuietly) {
  // A valid frame that is put before each bad input and also supplies the truncated one.
  const std::string ping = frame(R"j({"type":"ping"})j");
  struct Case {
    std::string name;
    std::string input;
  };
  // The length prefix is four bytes, lowest first: 01 00 00 04 is 67,108,865, one more than 64
  // MiB. Explicit sizes are given to std::string because the literals contain NUL bytes that would
  // otherwise end them.
  const std::vector<Case> cases{
      {"nothing", ""},
      {"two length bytes", std::string("\x05\x00", 2)},
      {"half a body", ping.substr(0, ping.size() - 3)},
      {"length above 64 MiB", std::string("\x01\x00\x00\x04", 4) + std::string(64, ' ')},
      {"largest length", std::string("\xff\xff\xff\xff", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostProcess host(box.env());
    // One good frame first: it is answered, then the bad input ends the run without a reply.
    ASSERT_TRUE(host.send(ping + c.input));
    EXPECT_EQ(host.read_frame(), R"j({"ok":true,"pong":true})j");
    // Closing the input lets the truncated cases reach end of file; without it the host would go
    // on waiting for the missing bytes.
    host.close_input();
    EXPECT_EQ(host.read_rest(), "");
    EXPECT_EQ(host.wait_exit(), 0);
  }
}

TEST_F(HostProgram, FrameOfExactly64MiBIsReadAndOneByteMoreIsNot) {
  const std::string head = R"j({"type":"ping","pad":")j";
  const std::string tail = "\"}";
  // The padding fills what head (22 bytes) and tail (2 bytes) leave of 67,108,864, which is
  // 67,108,840 letters.
  std::string body = head + std::string((64u << 20) - head.size() - tail.size(), 'a') + tail;
  ASSERT_EQ(body.size(), 64u << 20);
  HostProcess host(box.env());
  ASSERT_TRUE(host.send_frame(body));
  EXPECT_EQ(host.read_frame(), R"j({"ok":true,"pong":true})j");
  // The extra letter lands inside the pad string, so the body is still valid JSON and its length
  // is the sole reason to reject it.
  body.insert(head.size(), "a");
  host.send_frame(body);  // the host stops reading after the length; the rest of the write may fail
  host.close_input();
  EXPECT_EQ(host.read_rest(), "");
  EXPECT_EQ(host.wait_exit(), 0);
}

TEST_F(HostProgram, ClosedReplyPipeEndsTheHostWithCodeZero) {
  HostProcess host(box.env());
  // Many requests whose replies nobody reads: once stdout is closed the host's writes fail.
  std::string burst;
  for (int i = 0; i < 1000; ++i) burst += frame(R"j({"type":"ping"})j");
  // One answered ping shows that the host is up and serving before its output pipe is closed.
  ASSERT_TRUE(host.send_frame(R"j({"type":"ping"})j"));
  ASSERT_TRUE(host.read_frame());
  host.close_output();
  // The result is ignored because the host may exit before it has read the whole burst, and then
  // this write fails as well.
  host.send(burst);
  host.close_input();
  // Writing to a pipe without a reader normally raises SIGPIPE, which would end the process by
  // signal; the host has to come out with a regular exit code instead.
  EXPECT_EQ(host.wait_exit(), 0);
}

// Chromium starts a native host with the calling extension's origin as an argument, so the host
// must not take such arguments for options or errors.
TEST_F(HostProgram, ArgumentsFromTheBrowserAreIgnored) {
  HostProcess host(box.env(), {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/", "--parent-window=0"});
  ASSERT_TRUE(host.send_frame(R"j({"type":"ping"})j"));
  EXPECT_EQ(host.read_frame(), R"j({"ok":true,"pong":true})j");
}

// Without a stored key the host runs on a key of its own: reads fail to open, writes that seal are
// refused; a profile row and a deletion seal nothing and go ahead.
TEST_F(HostProgram, WithoutStoredKeySealingWritesAreRefused) {
  box.mark_unlocked();
  {
    // These values are sealed with the sandbox key, which the host can no longer get once
    // vault.key is removed.
    Store s = box.open_store();
    ASSERT_TRUE(s.upsert_profile({"p1", "Zoe"}));
    ASSERT_TRUE(s.upsert_data_point("p1", {"city", "Bern"}));
  }
  ::unlink((box.data_dir() + "/vault.key").c_str());
  const std::string refused =
      R"j({"error":"vault writes are refused: no stored vault key — run the Veltrane app once to create it","ok":false})j";
  // The stored "Bern" does not open under the host's own key, so getVault fails and the upsert is
  // refused. deleteData still works because removing a row does not require opening it.
  const auto replies = exchange({
      R"j({"type":"getVault","profileId":"p1"})j",
      R"j({"type":"upsertData","profileId":"p1","key":"city","value":"Rome"})j",
      R"j({"type":"createProfile","id":"p9"})j",
      R"j({"type":"deleteData","profileId":"p1","key":"city"})j",
  });
  EXPECT_EQ(replies, (std::vector<std::string>{R"j({"error":"Crypto(Open)","ok":false})j", refused,
                                               R"j({"ok":true})j", R"j({"ok":true})j"}));
  // The state afterwards shows what took effect: city was deleted and "Rome" never written, and p9
  // joined p1. The host must not save its temporary key either, or later runs would take it for
  // the vault's.
  Store s = box.open_store();
  EXPECT_EQ(s.profile_values("p1").value(), (std::map<std::string, std::string>{}));
  EXPECT_EQ(s.list_profiles().value().size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(box.data_dir() + "/vault.key"));
}

TEST_F(HostProgram, StoredKeyThatDoesNotOpenTheVaultRefusesWrites) {
  box.mark_unlocked();
  {
    Store s = box.open_store_with(random_key());  // the desktop program's key differs from vault.key
    ASSERT_TRUE(s.upsert_profile({"p1", "Zoe"}));
    ASSERT_TRUE(s.upsert_data_point("p1", {"city", "Bern"}));
  }
  const auto replies = exchange({R"j({"type":"upsertData","profileId":"p1","key":"zip","value":"3000"})j"});
  EXPECT_EQ(replies, (std::vector<std::string>{
                         R"j({"error":"vault writes are refused: the stored vault key does not open this vault","ok":false})j"}));
  // Still the one value, city. Counting works although the sandbox key does not open that value,
  // since the count needs no decryption.
  EXPECT_EQ(box.open_store().data_point_counts().value().at("p1"), 1);
}

// The desktop program's connection holds a write transaction; the host's write waits for it and both land.
TEST_F(HostProgram, HostWriteWaitsForTheAppsTransaction) {
  box.mark_unlocked();
  ASSERT_TRUE(box.open_store().upsert_profile({"p1", "Zoe"}));
  // Opened before the lock is taken and read after both writes, so it also shows that a connection
  // already open sees the host's commit.
  Store app = box.open_store();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(box.vault_path().c_str(), &raw), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once. Profile p2 stays uncommitted until the COMMIT
  // below, while the host tries to write.
  ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE; INSERT INTO profiles(id, name) VALUES ('p2', 'App')", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);

  HostProcess host(box.env());
  ASSERT_TRUE(host.send_frame(R"j({"type":"upsertData","profileId":"p1","key":"k","value":"from host"})j"));
  // The host is waiting on the lock: no reply yet.
  EXPECT_EQ(host.read_frame(std::chrono::milliseconds(800)), std::nullopt);
  // The commit frees the lock. The 800 ms spent so far are far below the host's 5 s busy wait, so
  // its pending write can still succeed.
  ASSERT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  EXPECT_EQ(host.read_frame(), R"j({"ok":true})j");

  EXPECT_EQ(app.profile_values("p1").value(), (std::map<std::string, std::string>{{"k", "from host"}}));
  // p1 from the setup and p2 from the raw connection: neither writer lost its change.
  EXPECT_EQ(app.list_profiles().value().size(), 2u);
}

// A lock held past the 5 s busy wait: the host's write fails with the store's Db error and changes nothing.
TEST_F(HostProgram, LockHeldLongerThanTheBusyWaitFailsTheWrite) {
  box.mark_unlocked();
  ASSERT_TRUE(box.open_store().upsert_profile({"p1", "Zoe"}));
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(box.vault_path().c_str(), &raw), SQLITE_OK);
  // Taking the write lock is enough; this transaction changes nothing.
  ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  HostProcess host(box.env());
  ASSERT_TRUE(host.send_frame(R"j({"type":"upsertData","profileId":"p1","key":"k","value":"v"})j"));
  // The reply comes only after the host's 5 s wait has run out, so the default timeout of
  // read_frame has to be longer than that.
  const auto reply = host.read_frame();
  // The lock is released before the assertions, so a failing one does not leave the transaction
  // open when it returns.
  sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->starts_with(R"j({"error":"Db()j")) << *reply;
  // Matches SQLite's own message, "database is locked", without depending on the rest of the text.
  EXPECT_NE(reply->find("locked"), std::string::npos) << *reply;
  EXPECT_TRUE(box.open_store().profile_values("p1").value().empty());
}

TEST_F(HostProgram, ReadsBrowserAutofillFromPrivateCopies) {
  box.mark_unlocked();
  const std::string web_data = box.config() + "/microsoft-edge/Default/Web Data";
  make_dirs(box.config() + "/microsoft-edge/Default");
  {
    // The inserts are positional and end with the last use and the count. The city row is the
    // newest and has the highest count, but its value is blank and it must not be returned. email
    // precedes zip by both last use (50 against 40) and count (3 against 1).
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(web_data.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE autofill (name VARCHAR, value VARCHAR, value_lower VARCHAR, "
                           "date_created INTEGER DEFAULT 0, date_last_used INTEGER DEFAULT 0, count INTEGER DEFAULT 1, "
                           "PRIMARY KEY (name, value));"
                           "INSERT INTO autofill VALUES ('email','a@b.c','a@b.c',1,50,3);"
                           "INSERT INTO autofill VALUES ('city','   ','   ',1,60,9);"
                           "INSERT INTO autofill VALUES ('zip','3000','3000',1,40,1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  // Taken after the database is closed, so the bytes compared below are final.
  const auto before = read_file(web_data);
  // The limit of 10 exceeds the number of rows and cuts nothing off; zip is the last row that
  // qualifies.
  const auto replies = exchange({R"j({"type":"readBrowserAutofill","limit":10})j"});
  EXPECT_EQ(replies, (std::vector<std::string>{
                         R"j({"browsers":["Edge"],"entries":[{"browser":"Edge","count":3,"name":"email","value":"a@b.c"},)j"
                         R"j({"browser":"Edge","count":1,"name":"zip","value":"3000"}],"ok":true})j"}));
  EXPECT_EQ(read_file(web_data), before);
  // The temporary copies must be gone once the host has exited.
  EXPECT_TRUE(list_dir(box.tmp()).empty());
}

}  // namespace
}  // namespace vtn::host::testing
