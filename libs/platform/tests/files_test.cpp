/*
 * Tests the file operations of LinuxFiles against a real file system, in a temporary folder made
 * anew for each test. The write tests check the content, the mode and the list of names in the
 * folder, since a replaced file must be whole and no helper file may stay behind. Failures are
 * provoked with a size limit, a folder in the way and a second user. The other tests cover
 * reading, existence, removal and the creation of folders, with the error kinds that callers can
 * tell apart.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>

#include "platform/files.h"
#include "platform/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vtn::platform::FileErrorKind;
using vtn::platform::LinuxFiles;
using vtn::platform::ScopedTempDir;

// The span only borrows the text. A temporary string passed in lives until the end of the full
// expression, which is long enough for a direct call but not for storing the span.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The umask affects the mode at creation, so the mode is set afterwards to be exact.
void put_file(const fs::path& p, std::string_view content, mode_t mode = 0644) {
  std::ofstream(p, std::ios::binary) << content;
  ::chmod(p.c_str(), mode);
}

std::string content_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  // The mask drops the file type and keeps the permission bits together with setuid, setgid and
  // sticky.
  return st.st_mode & 07777;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class LinuxFilesTest : public ::testing::Test {
 protected:
  ScopedTempDir tmp;
  LinuxFiles files;
};

TEST_F(LinuxFilesTest, AtomicWriteReplacesTheFileWithTheGivenMode) {
  const fs::path target = tmp / "vault.key";
  put_file(target, "old content", 0644);

  // The explicit length of 9 keeps the part after the NUL, where a plain literal would end at
  // three characters.
  ASSERT_TRUE(files.write_file_atomic(target, bytes(std::string("new\0bytes", 9)), 0600));
  EXPECT_EQ(content_of(target), std::string("new\0bytes", 9));
  EXPECT_EQ(mode_of(target), 0600u);

  ASSERT_TRUE(files.write_file_atomic(target, bytes("again"), 0640));
  EXPECT_EQ(mode_of(target), 0640u);
  // The target must be the only name left; a temporary file remaining from either write would show
  // up here.
  EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"vault.key"});
}

TEST_F(LinuxFilesTest, AtomicWriteCreatesAMissingFile) {
  ASSERT_TRUE(files.write_file_atomic(tmp / "sign.key", bytes("seed"), 0600));
  EXPECT_EQ(content_of(tmp / "sign.key"), "seed");
  EXPECT_EQ(mode_of(tmp / "sign.key"), 0600u);
}

// A write that breaks off half-way (here: the file-size limit) must leave the old file whole.
TEST_F(LinuxFilesTest, AFailedWriteKeepsTheOldContent) {
  const fs::path target = tmp / "vault.key";
  put_file(target, "old content");

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. The 65536 bytes
  // written below are sixteen times what it allows.
  small.rlim_cur = 4096;
  // By default SIGXFSZ ends the process. With the signal ignored, the write fails with an error
  // that the code under test can report.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto written = files.write_file_atomic(target, bytes(std::string(65536, 'x')), 0600);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);

  // The checks wait until the limit and the handler are restored, because a failed ASSERT returns
  // at once and would leave both changed for later tests.
  ASSERT_FALSE(written);
  EXPECT_EQ(content_of(target), "old content");
  EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"vault.key"});
}

TEST_F(LinuxFilesTest, AFolderInTheWayIsAnErrorAndStaysUntouched) {
  const fs::path target = tmp / "vault.key";
  fs::create_directory(target);
  // The content makes any removal or replacement of the folder visible.
  put_file(target / "inside", "kept");

  const auto written = files.write_file_atomic(target, bytes("new"), 0600);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, FileErrorKind::Other);
  EXPECT_NE(written.error().message.find(target.string()), std::string::npos);
  EXPECT_EQ(content_of(target / "inside"), "kept");
  EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"vault.key"});
}

// In a sticky folder another user can create files but not rename over ours: the rename is
// refused after the new content was written, and the old file must survive it.
TEST_F(LinuxFilesTest, ARefusedRenameKeepsTheOldContent) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  const fs::path dir = tmp / "shared";
  fs::create_directory(dir);
  ::chmod(tmp.path().c_str(), 0755);
  ::chmod(dir.c_str(), 01777);
  // The temporary folder was opened to 0755 above so that the second user can pass through it; the
  // sticky bit on the inner one then guards this file.
  const fs::path target = dir / "vault.key";
  put_file(target, "old content");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group has to change first: once the user is no longer root, setgid would be refused.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    // The child leaves through _exit, so it neither runs the fixture's clean-up nor reports
    // results of its own. Its code is 0 when the write was refused, which is the outcome wanted
    // here.
    LinuxFiles as_other;
    ::_exit(as_other.write_file_atomic(target, bytes("new content"), 0600) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write claimed success; 2: could not switch user";
  EXPECT_EQ(content_of(target), "old content");
  // The refused write must also clear away its own temporary file.
  EXPECT_EQ(names_in(dir), std::set<std::string>{"vault.key"});
}

TEST_F(LinuxFilesTest, ReadTellsAMissingFileFromOtherFailures) {
  put_file(tmp / "data", std::string("a\0b", 3));
  fs::create_directory(tmp / "folder");

  auto data = files.read_file(tmp / "data");
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, (std::vector<std::uint8_t>{'a', 0, 'b'}));

  auto missing = files.read_file(tmp / "nothing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, FileErrorKind::NotFound);

  auto folder = files.read_file(tmp / "folder");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind, FileErrorKind::Other);

  // A pipe with no writer would block a plain open for good.
  ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
  auto pipe = files.read_file(tmp / "pipe");
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().kind, FileErrorKind::Other);
}

TEST_F(LinuxFilesTest, ExistsIsFalseOnlyForWhatIsSurelyAbsent) {
  fs::create_symlink(tmp / "nowhere", tmp / "dangling");
  put_file(tmp / "file", "x");
  // The link itself exists although its target does not, so the name counts as taken.
  EXPECT_TRUE(files.exists(tmp / "dangling"));
  EXPECT_TRUE(files.exists(tmp / "file"));
  EXPECT_FALSE(files.exists(tmp / "nothing"));
  // Nothing can lie below a plain file, so this path is surely absent and not merely unreadable.
  EXPECT_FALSE(files.exists(tmp / "file" / "below"));
}

TEST_F(LinuxFilesTest, RemoveFileReportsAMissingFile) {
  put_file(tmp / "flag", "1");
  EXPECT_TRUE(files.remove_file(tmp / "flag"));
  EXPECT_FALSE(fs::exists(tmp / "flag"));
  auto again = files.remove_file(tmp / "flag");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, FileErrorKind::NotFound);
}

// The umask would turn 0770 into 0750; every folder made must still get exactly the mode asked for.
TEST_F(LinuxFilesTest, CreateDirectoriesGivesEachNewFolderTheModeAndLeavesOldOnes) {
  const fs::path old_folder = tmp / "existing";
  fs::create_directory(old_folder);
  ::chmod(old_folder.c_str(), 0755);

  // The umask belongs to the whole process, so it is put back before any check can leave the test.
  const mode_t saved = ::umask(027);
  // The trailing slash gives the path an empty last element, which must not disturb the creation
  // of b.
  const auto made = files.create_directories(old_folder / "a" / "b/", 0770);
  ::umask(saved);

  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(mode_of(old_folder), 0755u);
  EXPECT_EQ(mode_of(old_folder / "a"), 0770u);
  EXPECT_EQ(mode_of(old_folder / "a" / "b"), 0770u);
  // The different mode, 0700, shows that a folder already there keeps its 0770.
  EXPECT_TRUE(files.create_directories(old_folder / "a", 0700)) << "an existing folder is fine";
  EXPECT_EQ(mode_of(old_folder / "a"), 0770u);
}

TEST_F(LinuxFilesTest, CreateDirectoriesRefusesAFileInTheWay) {
  put_file(tmp / "file", "x");
  // The file blocks once as the last part of the path and once as a parent; both must fail and
  // name it.
  for (const fs::path& p : {tmp / "file", tmp / "file" / "below"}) {
    const auto made = files.create_directories(p, 0700);
    ASSERT_FALSE(made) << p;
    EXPECT_EQ(made.error().kind, FileErrorKind::Other) << p;
    EXPECT_NE(made.error().message.find((tmp / "file").string()), std::string::npos) << made.error().message;
  }
  EXPECT_EQ(content_of(tmp / "file"), "x");
}

}  // namespace
