#include "platform/file_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vtn::platform::FileWatch;
using vtn::platform::ScopedTempDir;

void put(const fs::path& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }

// The caller's side: after a change, follow the file and read it.
bool check(FileWatch& w) {
  const bool c = w.changed();
  if (c) w.follow_file();
  return c;
}

// Every kind of change to the watched name is seen by the very next question, and nothing else counts.
TEST(FileWatch, EveryChangeToTheNameAndNothingElse) {
  ScopedTempDir dir;
  ScopedTempDir elsewhere;
  const fs::path flag = dir / "flag";
  put(flag, "1");
  FileWatch w(dir.path(), "flag");
  EXPECT_TRUE(check(w));  // the first question always reads
  EXPECT_FALSE(check(w));

  struct Case {
    const char* what;
    std::function<void()> act;
    bool seen;
  };
  const Case cases[] = {
      {"another file written", [&] { put(dir / "vault.db", "x"); }, false},
      {"another file renamed over another",
       [&] {
         put(dir / "a", "1");
         fs::rename(dir / "a", dir / "vault.db");
       },
       false},
      {"written in place", [&] { put(flag, "22"); }, true},
      {"replaced by a rename", [&] { put(dir / "flag.tmp", "3"); fs::rename(dir / "flag.tmp", flag); }, true},
      {"made unreadable", [&] { ::chmod(flag.c_str(), 0); }, true},
      {"removed", [&] { fs::remove(flag); }, true},
      {"created", [&] { put(flag, "4"); }, true},
      {"written through another name", [&] {
         fs::create_hard_link(flag, elsewhere / "alias");
         (void)check(w);  // the new link changes the file's link count, which may count as a change
         put(elsewhere / "alias", "5");
       }, true},
      {"a file of the same name in another folder", [&] { put(elsewhere / "flag", "6"); }, false},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(check(w), c.seen) << c.what;
    EXPECT_FALSE(check(w)) << c.what << ", asked again";
  }
}

// A long quiet spell while other files of the folder change a lot overflows the kernel's queue: that counts
// as a change once, and the watch goes on working.
TEST(FileWatch, AnOverflowedQueueCountsOnceAndTheWatchGoesOn) {
  ScopedTempDir dir;
  FileWatch w(dir.path(), "flag");
  EXPECT_TRUE(check(w));
  std::ifstream limit_file("/proc/sys/fs/inotify/max_queued_events");
  long limit = 16384;
  limit_file >> limit;
  if (limit > 200000) GTEST_SKIP() << "queue limit too large to fill here: " << limit;
  std::ofstream a(dir / "a"), b(dir / "b");
  for (long i = 0; i <= limit; ++i) (i % 2 == 0 ? a : b).write("x", 1).flush();  // alternating: not merged
  EXPECT_TRUE(check(w));
  EXPECT_FALSE(check(w));
  put(dir / "flag", "1");
  EXPECT_TRUE(check(w));
  EXPECT_FALSE(check(w));
}

// Once the folder is renamed or removed the name leads elsewhere: every question is then a change.
TEST(FileWatch, FolderGoneOrMissingMeansAlwaysChanged) {
  ScopedTempDir root;
  fs::create_directory(root / "data");
  FileWatch w(root / "data", "flag");
  EXPECT_TRUE(check(w));
  EXPECT_FALSE(check(w));
  fs::rename(root / "data", root / "moved");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(check(w)) << i;

  FileWatch missing(root / "nowhere", "flag");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(check(missing)) << i;
}

}  // namespace
