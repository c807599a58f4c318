/*
 * Drives the passphrase lock against a real temporary data folder and checks the two files it
 * keeps there, the passphrase record and the session flag. A table of scenarios replays sequences
 * of setting, unlocking and locking, while the other tests each look at one property, such as the
 * record's format, damaged records or a failed write. The open or locked state sits in the
 * AppState's `unlocked` object, which is also handed to the heartbeat, so the last tests check how
 * heartbeat passes and locking share the flag file.
 */
#include "app_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "app_test_env.h"
#include "core-crypto/seal.h"
#include "core-crypto/hex.h"
#include "app-shared/clock.h"

namespace vtn {
namespace {

using testing::TempDir;

using testing::read_file;

// Replaces the whole file. The stream closes on return, so the code under test then reads the new
// text and not a buffered remainder.
void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

class AppLockTest : public ::testing::Test {
 protected:
  // Must stay declared before `state`: the state's initialiser uses its path, and members are
  // destroyed in reverse order, so the state goes before the folder it works in.
  TempDir dir;
  std::unique_ptr<AppState> state = testing::make_state(dir.path());

  std::filesystem::path lock_file() const { return dir.path() / "app-lock.json"; }
  std::filesystem::path flag_file() const { return dir.path() / "app-session.flag"; }
  bool flag_exists() const { return std::filesystem::exists(flag_file()); }
};

// One step of the lock's life and what must hold after it.
struct Step {
  enum Op { Set, Unlock, Lock, Status } op;
  std::string passphrase;
  std::string error;  // empty: succeeds
  bool unlocked_after;
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// Each step checks the returned error and then the lock's visible state, so a refused call must
// also leave that state right. In the last scenario a wrong passphrase on an open app gives an
// error but does not lock it.
TEST_F(AppLockTest, StateMachine) {
  const std::string nbsp = "\u00A0", ideo = "\u3000";
  // The minimum length applies after trimming and counts bytes: no-break space + "abcde" +
  // ideographic space is 2 + 5 + 3 = 10 bytes but trims to 5 and is refused, while three two-byte
  // letters make 6 and pass.
  const Scenario scenarios[] = {
      {"no passphrase yet",
       {{Step::Status, "", "", false},
        {Step::Unlock, "anything at all", "No passphrase set.", false},
        {Step::Lock, "", "", false},
        {Step::Set, "short", "Passphrase must be at least 6 characters.", false},
        {Step::Set, " \t" + nbsp + ideo + "      " + ideo, "Passphrase must be at least 6 characters.", false},
        {Step::Set, nbsp + "abcde" + ideo, "Passphrase must be at least 6 characters.", false},
        {Step::Set, "\u00E9\u00E0\u00FC", "", true}}},  // three 2-byte characters: 6 bytes
      {"white space around the passphrase does not count, inner spaces do",
       {{Step::Set, nbsp + "correct horse" + ideo, "", true},
        {Step::Lock, "", "", false},
        {Step::Unlock, "correct horse", "", true},
        {Step::Lock, "", "", false},
        {Step::Unlock, ideo + " correct horse\t" + nbsp, "", true},
        {Step::Lock, "", "", false},
        {Step::Unlock, "correcthorse", "Incorrect passphrase.", false},
        {Step::Unlock, "correct  horse", "Incorrect passphrase.", false},
        {Step::Unlock, "Correct horse", "Incorrect passphrase.", false}}},
      {"set only once",
       {{Step::Set, "first secret", "", true},
        {Step::Set, "second secret", "A passphrase is already set; use unlock.", true},
        {Step::Lock, "", "", false},
        {Step::Set, "second secret", "A passphrase is already set; use unlock.", false},
        {Step::Unlock, "second secret", "Incorrect passphrase.", false},
        {Step::Unlock, "first secret", "", true}}},
      {"unlocking again re-checks and keeps the state on failure",
       {{Step::Set, "open sesame", "", true},
        {Step::Unlock, "wrong one", "Incorrect passphrase.", true},
        {Step::Unlock, "open sesame", "", true},
        {Step::Lock, "", "", false},
        {Step::Lock, "", "", false}}},
  };
  for (const auto& scenario : scenarios) {
    // A folder and state of its own for each scenario; otherwise a passphrase set by one would
    // make the next one's Set fail as already set.
    TempDir fresh;
    auto s = testing::make_state(fresh.path());
    const auto flag = fresh.path() / "app-session.flag";
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
      const Step& step = scenario.steps[i];
      SCOPED_TRACE(std::string(scenario.name) + ", step " + std::to_string(i));
      // A default-constructed expected<void> holds success, so Lock and Status steps, which return
      // no result, match their empty error text.
      std::expected<void, std::string> r;
      switch (step.op) {
        case Step::Set: r = set_passphrase(*s, step.passphrase); break;
        case Step::Unlock: r = unlock(*s, step.passphrase); break;
        case Step::Lock: lock_app(*s); break;
        case Step::Status: break;
      }
      EXPECT_EQ(r.has_value() ? std::string() : r.error(), step.error);
      const LockStatus status = lock_status(*s);
      EXPECT_EQ(status.unlocked, step.unlocked_after);
      // Compared with the disk instead of a column in the table: a refused Set must create no
      // record, and locking must not remove one.
      EXPECT_EQ(status.has_passphrase, std::filesystem::exists(fresh.path() / "app-lock.json"));
      EXPECT_EQ(std::filesystem::exists(flag), step.unlocked_after) << "the flag file mirrors the lock";
      EXPECT_EQ(require_unlocked(*s).has_value(), step.unlocked_after);
    }
  }
}

TEST_F(AppLockTest, LockedGuardNamesTheLock) {
  const auto r = require_unlocked(*state);
  ASSERT_FALSE(r.has_value());
  // The three escaped bytes are the UTF-8 form of an em dash, U+2014.
  EXPECT_EQ(r.error(), "locked \xE2\x80\x94 unlock the app first");
}

TEST_F(AppLockTest, SetPassphraseWritesAPrivateRecordAndOpensTheSession) {
  // Taken before the call so that the time written into the flag cannot be smaller.
  const auto before = now_unix_secs();
  ASSERT_TRUE(set_passphrase(*state, "\u3000my pass phrase ").has_value());
  EXPECT_EQ(lock_status(*state), (LockStatus{true, true}));

  const auto text = read_file(lock_file());
  ASSERT_TRUE(text.has_value());
  // Pins the exact layout: key order, two-space indent, no final newline, and 64 lower-case hex
  // digits for each 32-byte value.
  static const std::regex shape(
      "\\{\n  \"salt\": \"[0-9a-f]{64}\",\n  \"hash\": \"[0-9a-f]{64}\",\n  \"iters\": 100000\n\\}");
  EXPECT_TRUE(std::regex_match(*text, shape)) << *text;
  const auto record = parse_lock_file(*text);
  ASSERT_TRUE(record.has_value());
  // Recomputes the hash from the stored salt and the trimmed passphrase. If the ideographic space
  // or the trailing space had gone into the hash, the two would differ.
  EXPECT_EQ(record->hash, hash_passphrase(record->salt, "my pass phrase", 100000));
  EXPECT_THAT(*text, ::testing::Not(::testing::HasSubstr("pass phrase")));

  struct stat st {};
  ASSERT_EQ(::stat(lock_file().c_str(), &st), 0);
  // The mask drops the file type bits from st_mode; what remains must be read and write for the
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const auto flag = read_file(flag_file());
  ASSERT_TRUE(flag.has_value());
  EXPECT_TRUE(std::regex_match(*flag, std::regex("[1-9][0-9]*"))) << *flag;
  EXPECT_GE(std::stoll(*flag), before);

  // Nothing but the vault, the record and the flag: no temporary file is left behind.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("vault.db", "app-lock.json", "app-session.flag"));
}

TEST_F(AppLockTest, FailedRecordWriteLeavesTheAppLockedWithTheSystemsText) {
  TempDir other;
  write_text(other.path() / "not-a-folder", "x");
  // The data folder's path names a regular file, so creating anything beneath it fails with
  // ENOTDIR, whatever the user's permissions. The store is moved out of the fixture's state, which
  // must not use it again in this test.
  auto s = std::make_unique<AppState>(other.path() / "not-a-folder", std::move(state->store), random_key());
  const auto r = set_passphrase(*s, "long enough");
  ASSERT_FALSE(r.has_value());
  EXPECT_THAT(r.error(), ::testing::HasSubstr("Not a directory"));
  EXPECT_THAT(r.error(), ::testing::Not(::testing::HasSubstr("long enough")));
  EXPECT_FALSE(lock_status(*s).unlocked);
}

// Records written by hand, as another version or a damaged disk might leave them.
struct RecordCase {
  const char* why;
  std::string record;
  std::string passphrase;
  std::string error_has;  // empty: verifies
};

TEST_F(AppLockTest, VerifiesRecordsAsWritten) {
  const std::string salt = hex_encode_32(random_key());
  const std::string pass = "hand made";
  // The hash after one round. The cases reuse it with different `iters` values: 0 and 1 must
  // accept it, 2 must not.
  const std::string one = hash_passphrase(salt, pass, 1);
  std::string upper = one;
  // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto rec = [&](const std::string& body) { return "{" + body + "}"; };
  const RecordCase cases[] = {
      {"iters 0 is one round", rec(R"("salt":")" + salt + R"(","hash":")" + one + R"(","iters":0)"), pass, ""},
      {"iters 1 is one round", rec(R"("iters":1,"hash":")" + one + R"(","salt":")" + salt + "\""), pass, ""},
      {"extra keys are ignored",
       rec(R"("v":2,"salt":")" + salt + R"(","hash":")" + one + R"(","iters":1,"note":[1,{}])"), pass, ""},
      {"the hash in upper case never matches", rec(R"("salt":")" + salt + R"(","hash":")" + upper + R"(","iters":1)"),
       pass, "Incorrect passphrase."},
      {"iters 2 is two rounds", rec(R"("salt":")" + salt + R"(","hash":")" + one + R"(","iters":2)"), pass,
       "Incorrect passphrase."},
      {"missing iters", rec(R"("salt":")" + salt + R"(","hash":")" + one + "\""), pass, "missing key `iters`"},
      {"salt given twice",
       rec(R"("salt":")" + salt + R"(","salt":")" + salt + R"(","hash":")" + one + R"(","iters":1)"), pass,
       "duplicate key `salt`"},
      {"not JSON", "salt=" + salt, pass, "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    write_text(lock_file(), c.record);
    const auto r = unlock(*state, c.passphrase);
    if (c.error_has.empty()) {
      EXPECT_TRUE(r.has_value()) << r.error();
      EXPECT_TRUE(lock_status(*state).unlocked);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_THAT(r.error(), ::testing::HasSubstr(c.error_has));
      EXPECT_FALSE(lock_status(*state).unlocked);
      EXPECT_FALSE(flag_exists());
    }
    // The cases share one AppState, so a record that verifies would leave it open and break the
    // next failing case's check that the app is still locked.
    lock_app(*state);
  }
}

// An unreadable record counts as a passphrase being set. If it did not, damaging the file would be
// enough to choose a new passphrase, so the test also checks that the damaged text is left in
// place.
TEST_F(AppLockTest, DamagedRecordStillBlocksANewPassphrase) {
  write_text(lock_file(), "{");
  const auto r = set_passphrase(*state, "a fresh start");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "A passphrase is already set; use unlock.");
  EXPECT_EQ(read_file(lock_file()), "{");
  EXPECT_TRUE(lock_status(*state).has_passphrase);
}

TEST_F(AppLockTest, HeartbeatRefreshesOnlyAnOpenSessionsExistingFlag) {
  ASSERT_TRUE(set_passphrase(*state, "heart beat").has_value());
  // "0" serves as a marker: a flag written by the app starts with a digit from 1 to 9, so a
  // refresh shows as a change.
  write_text(flag_file(), "0");
  heartbeat_pass(dir.path(), *state->unlocked);
  const auto refreshed = read_file(flag_file());
  ASSERT_TRUE(refreshed.has_value());
  EXPECT_NE(*refreshed, "0");

  std::filesystem::remove(flag_file());
  heartbeat_pass(dir.path(), *state->unlocked);
  EXPECT_FALSE(flag_exists()) << "a removed flag is not brought back";

  write_text(flag_file(), "0");
  // Changes the value directly instead of calling lock_app, so the flag file stays on disk and the
  // heartbeat's own check of the value is what gets tested.
  state->unlocked->value = false;
  heartbeat_pass(dir.path(), *state->unlocked);
  EXPECT_EQ(read_file(flag_file()), "0") << "a locked app does not refresh";
}

TEST_F(AppLockTest, NoHeartbeatBringsTheFlagBackAfterLock) {
  ASSERT_TRUE(set_passphrase(*state, "heart beat").has_value());

  std::mutex m;
  std::condition_variable cv;
  int passes = 0;
  HeartbeatOptions options;
  options.period = std::chrono::milliseconds(1);
  // Runs on the heartbeat's thread while the test thread waits, so the counter is changed under
  // the mutex.
  options.after_pass = [&] {
    std::lock_guard g(m);
    ++passes;
    cv.notify_all();
  };
  // Waits for n more passes than were counted at the time of the call. The first of them may
  // already have been under way, so a caller that needs a pass begun after its own change asks for
  // 2.
  auto wait_passes = [&](int n) {
    std::unique_lock g(m);
    const int target = passes + n;
    // The bound only keeps a broken heartbeat from hanging the run.
    return cv.wait_for(g, std::chrono::seconds(30), [&] { return passes >= target; });
  };

  // Declared after the mutex, the condition variable and the counter, so it is destroyed before
  // them. Its destructor requests a stop and joins, which also ends the thread when an ASSERT
  // returns early.
  std::jthread beat([&](std::stop_token stop) {
    HeartbeatOptions o = options;
    o.stop = stop;
    session_heartbeat(dir.path(), state->unlocked, o);
  });
  ASSERT_TRUE(wait_passes(2));
  EXPECT_TRUE(flag_exists()) << "the open session keeps its flag";

  lock_app(*state);
  for (int round = 0; round < 5; ++round) {
    // The first pass counted here may have started before lock_app, which is the case where a late
    // write could bring the flag back.
    ASSERT_TRUE(wait_passes(1));
    EXPECT_FALSE(flag_exists()) << "after pass " << round;
  }
  ASSERT_TRUE(unlock(*state, "heart beat").has_value());
  ASSERT_TRUE(wait_passes(2));
  EXPECT_TRUE(flag_exists());
  beat.request_stop();
}

}  // namespace
}  // namespace vtn
