/*
 * Tests how LinuxFolders chooses its folders. The environment and the desktop's folder names are
 * passed in as functions, so the cases depend neither on the real variables nor on the user's
 * settings. Two parameterised suites share one case type for the data and configuration folders,
 * and the remaining tests cover the named user folders and private temporary ones. Only the
 * temporary-folder tests have the code create anything on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "platform/folders.h"
#include "platform/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vtn::platform::EnvLookup;
using vtn::platform::LinuxFolders;
using vtn::platform::ScopedTempDir;
using vtn::platform::UserDir;
using Vars = std::map<std::string, std::string, std::less<>>;

// The returned function owns the map, so it stays valid after the caller's variables are gone. A
// variable set to an empty text is returned as such, not as missing, which lets the cases tell the
// two apart. The transparent comparison in Vars allows the search by string_view.
EnvLookup env_of(Vars vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// For tests whose answer must not depend on the desktop's folders: each one is reported as not
// named.
vtn::platform::UserDirLookup no_user_dirs() {
  return [](UserDir) { return std::optional<fs::path>(); };
}

struct BaseDirCase {
  Vars vars;
  std::optional<std::string> expected;  // nothing: an error
};

class AppDataDirRule : public ::testing::TestWithParam<BaseDirCase> {};

TEST_P(AppDataDirRule, FollowsTheXdgDataHome) {
  const auto& c = GetParam();
  const auto dir = LinuxFolders(env_of(c.vars), no_user_dirs()).app_data_dir();
  // The error text must name the variable, so that a user can see what to set.
  if (c.expected) {
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(*dir, fs::path(*c.expected));
  } else {
    ASSERT_FALSE(dir) << *dir;
    EXPECT_NE(dir.error().find("XDG_DATA_HOME"), std::string::npos);
  }
}

// An absolute XDG_DATA_HOME wins and works without HOME; otherwise HOME with .local/share is used.
// A relative HOME is no better than none, so both of the last two cases are errors.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppDataDirRule,
    ::testing::Values(BaseDirCase{{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/com.orvanta.app"},
                      BaseDirCase{{{"XDG_DATA_HOME", "/x/data"}}, "/x/data/com.orvanta.app"},
                      BaseDirCase{{{"HOME", "/home/u"}}, "/home/u/.local/share/com.orvanta.app"},
                      // Empty or relative values are ignored, as the XDG rules ask.
                      BaseDirCase{{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/com.orvanta.app"},
                      BaseDirCase{{{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}},
                                  "/home/u/.local/share/com.orvanta.app"},
                      BaseDirCase{{{"HOME", "home/u"}}, std::nullopt}, BaseDirCase{{}, std::nullopt}));

class ConfigDirRule : public ::testing::TestWithParam<BaseDirCase> {};

TEST_P(ConfigDirRule, FollowsTheXdgConfigHome) {
  const auto& c = GetParam();
  const auto dir = LinuxFolders(env_of(c.vars), no_user_dirs()).config_dir();
  ASSERT_EQ(dir.has_value(), c.expected.has_value());
  if (c.expected) {
    EXPECT_EQ(*dir, fs::path(*c.expected));
  }
}

// Unlike the data folder, the configuration folder is returned without an application part: /x/cfg
// stays /x/cfg.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigDirRule,
                         ::testing::Values(BaseDirCase{{{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}}, "/x/cfg"},
                                           BaseDirCase{{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}},
                                                       "/home/u/.config"},
                                           BaseDirCase{{{"HOME", ""}}, std::nullopt}));

// A named folder counts whether or not it exists yet: the caller makes it. Only one that the desktop does
// not name at all is an error, so the caller can go on to its next choice.
TEST(LinuxFoldersUserDir, GivesTheNamedFolderEvenBeforeItExists) {
  // Desktop is named and exists, Documents is named but does not exist, and Download is not named,
  // which covers the three situations.
  ScopedTempDir desktop;
  auto lookup = [&](UserDir which) -> std::optional<fs::path> {
    switch (which) {
      case UserDir::Desktop: return desktop.path();
      case UserDir::Documents: return fs::path("/nonexistent/Documents");
      case UserDir::Download: return std::nullopt;
    }
    // Every listed case returns already; this covers a value outside the enumerators, which would
    // otherwise run off the end of the function.
    return std::nullopt;
  };
  // The answers must be the same without HOME, so no folder may be guessed from it.
  for (const Vars& vars : {Vars{{"HOME", "/home/u"}}, Vars{}}) {
    const LinuxFolders folders(env_of(vars), lookup);
    EXPECT_EQ(folders.user_dir(UserDir::Desktop), desktop.path());
    EXPECT_EQ(folders.user_dir(UserDir::Documents), fs::path("/nonexistent/Documents"));
    EXPECT_FALSE(folders.user_dir(UserDir::Download));
  }
}

TEST(LinuxFoldersTemp, MakesFreshPrivateFoldersUnderTmpdir) {
  ScopedTempDir root;
  const LinuxFolders folders(env_of({{"TMPDIR", root.path().string()}}), no_user_dirs());
  const auto a = folders.make_private_temp_dir();
  const auto b = folders.make_private_temp_dir();
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  // Two calls in a row must not share a folder, or one user's files could meet another's.
  EXPECT_NE(*a, *b);
  for (const fs::path& dir : {*a, *b}) {
    EXPECT_EQ(dir.parent_path(), root.path());
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The full mask also rules out setuid, setgid and sticky bits: only the owner may enter.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(fs::is_empty(dir));
  }
}

TEST(LinuxFoldersTemp, ReportsAFolderThatCannotBeMade) {
  // The folder named by TMPDIR does not exist, and the call must report that path rather than turn
  // to another place.
  const LinuxFolders folders(env_of({{"TMPDIR", "/nonexistent/vtn-tmp"}}), no_user_dirs());
  const auto dir = folders.make_private_temp_dir();
  ASSERT_FALSE(dir);
  EXPECT_NE(dir.error().find("/nonexistent/vtn-tmp"), std::string::npos) << dir.error();
}

}  // namespace
