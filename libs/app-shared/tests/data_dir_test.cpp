/*
 * Checks the lookup rule against in-memory folders, and directory creation against real files in a
 * temporary directory. The rule tests give resolve_data_dir and host_data_dir the same input,
 * because the two differ only when the variable is absent and the folder lookup fails. The
 * creation tests read modes and error texts back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app-shared/data_dir.h"
#include "platform/memory_folders.h"
#include "platform/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vtn::platform::LinuxFiles;
using vtn::platform::MemoryFolders;
using vtn::platform::ScopedTempDir;

MemoryFolders with_app_data(const fs::path& dir) {
  MemoryFolders folders;
  folders.app_data = dir;
  return folders;
}

TEST(DataDirRule, TakesVtnDataDirUnchangedWhenPresent) {
  const MemoryFolders folders = with_app_data("/home/u/.local/share/com.orvanta.app");
  // Not trimmed, not made absolute, not checked; an empty value is present too.
  for (const std::string value : {"/srv/vault", "relative/dir ", ""}) {
    EXPECT_EQ(vtn::resolve_data_dir(value, folders), fs::path(value));
    EXPECT_EQ(vtn::host_data_dir(value, folders), fs::path(value));
  }
  // Folders without an application-data path would give an error if asked, so success shows that
  // the variable wins before that lookup.
  EXPECT_EQ(vtn::resolve_data_dir(std::string("/srv/vault"), MemoryFolders{}), fs::path("/srv/vault"));
}

TEST(DataDirRule, ElseTakesTheAppDataFolder) {
  EXPECT_EQ(vtn::resolve_data_dir(std::nullopt, with_app_data("/home/u/.local/share/com.orvanta.app")),
            fs::path("/home/u/.local/share/com.orvanta.app"));

  const MemoryFolders none;
  const auto dir = vtn::resolve_data_dir(std::nullopt, none);
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error(), "no application-data folder");
  // The host carries on next to where it was started.
  EXPECT_EQ(vtn::host_data_dir(std::nullopt, none), fs::path("./com.orvanta.app"));
}

mode_t mode_of(const fs::path& p) {
  // The mask drops the file-type bits, so the result compares directly with a value such as 0700.
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(CreateDataDir, MakesTheFolderAndItsParentsPrivate) {
  ScopedTempDir tmp;
  LinuxFiles files;
  const fs::path dir = tmp / "a" / "b" / "com.orvanta.app";
  ASSERT_TRUE(vtn::create_data_dir(files, dir));
  EXPECT_EQ(mode_of(tmp / "a"), 0700u);
  EXPECT_EQ(mode_of(tmp / "a" / "b"), 0700u);
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_TRUE(vtn::create_data_dir(files, dir)) << "a second start finds it in place";
}

TEST(CreateDataDir, AFileInTheWayIsAnError) {
  ScopedTempDir tmp;
  LinuxFiles files;
  std::ofstream(tmp / "taken") << "not a folder";
  // The file blocks once as the target itself and once as its parent; both error texts must name
  // the file.
  for (const fs::path& dir : {tmp / "taken", tmp / "taken" / "vault"}) {
    const auto made = vtn::create_data_dir(files, dir);
    ASSERT_FALSE(made) << dir;
    EXPECT_NE(made.error().find((tmp / "taken").string()), std::string::npos) << made.error();
  }
  EXPECT_FALSE(vtn::create_data_dir(files, ""));
}

}  // namespace
