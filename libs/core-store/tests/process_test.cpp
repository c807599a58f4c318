// Two programs on one vault.db (the two programs): SQLite's file locks order them; a statement
// that meets the other program's lock waits up to 5 s, then fails with "db: database is locked".
// The other program is a separate process (core_store_lock_holder) with its own raw connection.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core-crypto/hex.h"
#include "core-store/store.h"
#include "test_util.h"

extern char** environ;

namespace vtn {
namespace {

using ::testing::ElementsAre;
using test::RawDb;
using test::TempDir;
using Clock = std::chrono::steady_clock;

Key32 test_key() {
  Key32 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(3 * i + 1);
  return k;
}

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The other program: started, then waited for until it has its lock.
class Holder {
 public:
  explicit Holder(std::vector<std::string> args) {
    args.insert(args.begin(), VTN_LOCK_HOLDER);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    out_ = fds[0];
    if (rc != 0) throw std::runtime_error("posix_spawn failed");
  }
  ~Holder() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // True once the holder printed "ready" (it holds its lock from then on).
  bool wait_ready() {
    std::string got;
    auto deadline = Clock::now() + std::chrono::seconds(15);
    while (got.find("ready\n") == std::string::npos && Clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[64];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got.find("ready\n") != std::string::npos;
  }

  int wait_exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

class TwoProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("vault.db");
    auto s = Store::open_store(path_, test_key());
    ASSERT_TRUE(s);
    store_.emplace(std::move(*s));
    ASSERT_TRUE(store_->upsert_profile({"p", "Ann"}));
    ASSERT_TRUE(store_->upsert_data_point("p", {"before", "0"}));
  }

  std::vector<std::string> write_args(const std::string& key, long hold_ms) {
    return {path_, "write", hex_encode_32(test_key()), "p", key, "theirs", std::to_string(hold_ms)};
  }

  TempDir dir_;
  std::string path_;
  std::optional<Store> store_;
};

TEST_F(TwoProcesses, WriteWaitsForTheOtherProgramAndSucceeds) {
  Holder other(write_args("theirs", 1500));
  ASSERT_TRUE(other.wait_ready());
  auto t0 = Clock::now();
  auto r = store_->upsert_data_point_at("p", {"mine", "ours"}, 9);
  double waited = seconds_since(t0);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_GE(waited, 1.0);
  EXPECT_LT(waited, 4.5);
  EXPECT_EQ(other.wait_exit(), 0);
  EXPECT_THAT(store_->list_data_points_timed("p").value(),
              ElementsAre(TimedDataPoint{"before", "0", 0}, TimedDataPoint{"mine", "ours", 9},
                          TimedDataPoint{"theirs", "theirs", 7}));
}

TEST_F(TwoProcesses, WriteGivesUpAfterFiveSecondsAndNothingIsLost) {
  Holder other(write_args("theirs", 6000));
  ASSERT_TRUE(other.wait_ready());
  auto t0 = Clock::now();
  auto r = store_->upsert_data_point("p", {"mine", "ours"});
  double waited = seconds_since(t0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "db: database is locked");
  EXPECT_EQ(r.error().debug(), "Db(SqliteFailure(code 5, \"database is locked\"))");
  EXPECT_GE(waited, 4.8);
  EXPECT_LT(waited, 5.9);
  EXPECT_EQ(other.wait_exit(), 0);
  // The other program's write is there; ours is not, and a retry goes through.
  EXPECT_THAT(store_->list_data_points("p").value(),
              ElementsAre(DataPoint{"before", "0"}, DataPoint{"theirs", "theirs"}));
  ASSERT_TRUE(store_->upsert_data_point("p", {"mine", "ours"}));
  EXPECT_EQ(store_->data_point_counts().value().at("p"), 3);
}

TEST_F(TwoProcesses, ReadWaitsForAnExclusiveLock) {
  Holder other({path_, "exclusive", "1500"});
  ASSERT_TRUE(other.wait_ready());
  auto t0 = Clock::now();
  auto r = store_->list_data_points("p");
  double waited = seconds_since(t0);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_GE(waited, 1.0);
  EXPECT_LT(waited, 4.5);
  EXPECT_THAT(*r, ElementsAre(DataPoint{"before", "0"}));
  EXPECT_EQ(other.wait_exit(), 0);
}

// delete_profile holds its lock for the whole transaction; when its COMMIT cannot get the file from
// a reader in the other program within 5 s, everything is rolled back.
TEST_F(TwoProcesses, DeleteProfileWhoseCommitIsBlockedRollsBack) {
  ASSERT_TRUE(store_->create_instance("i", "p", "e", 1));
  ASSERT_TRUE(store_->save_version("i", {{"f", "v"}}, 1));
  ASSERT_TRUE(store_->add_event("i", "save", 1));
  std::vector<std::string> before;
  {
    RawDb raw(path_);
    before = raw.snapshot();
  }
  Holder other({path_, "read", "6000"});
  ASSERT_TRUE(other.wait_ready());
  auto t0 = Clock::now();
  auto r = store_->delete_profile("p");
  double waited = seconds_since(t0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "db: database is locked");
  EXPECT_GE(waited, 4.8);
  EXPECT_LT(waited, 5.9);
  EXPECT_EQ(other.wait_exit(), 0);
  {
    RawDb raw(path_);
    EXPECT_EQ(raw.snapshot(), before);
  }
  EXPECT_EQ(store_->delete_profile("p").value(), 1);
}

}  // namespace
}  // namespace vtn
