/*
 * Checks how text parses into a count of whole seconds, how that count goes to a file and back,
 * and how a clock reading is turned into one. The parsing cases form a table run through a single
 * comparison. The file tests use real files in a temporary folder of their own. Unreadable text, a
 * missing file and a folder that cannot be written end quietly, as no value or nothing done.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

#include "app-shared/clock.h"
#include "app-shared/session_flag.h"
#include "platform/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vtn::platform::LinuxFiles;
using vtn::platform::ScopedTempDir;

struct FlagCase {
  std::string text;
  // No value means the text must be refused, so one equality check covers both outcomes.
  std::optional<std::int64_t> stamp;
};

class SessionFlagText : public ::testing::TestWithParam<FlagCase> {};

TEST_P(SessionFlagText, Parses) { EXPECT_EQ(vtn::parse_session_flag(GetParam().text), GetParam().stamp); }

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionFlagText,
    ::testing::Values(FlagCase{"1700000000", 1700000000}, FlagCase{" 1700000000\n", 1700000000}, FlagCase{"+42", 42},
                      FlagCase{"-42", -42}, FlagCase{"007", 7},
                      // No-break space, ideographic space, line separator, next line: Unicode white space.
                      FlagCase{"\u00A05\u3000\u2028\u0085", 5}, FlagCase{"9223372036854775807", kMax},
                      FlagCase{"-9223372036854775808", kMin}, FlagCase{"9223372036854775808", std::nullopt},
                      FlagCase{"", std::nullopt}, FlagCase{" \t", std::nullopt}, FlagCase{"-", std::nullopt},
                      FlagCase{"+", std::nullopt}, FlagCase{"+-5", std::nullopt}, FlagCase{"--5", std::nullopt},
                      FlagCase{"12a", std::nullopt}, FlagCase{"1 2", std::nullopt}, FlagCase{"0x10", std::nullopt},
                      FlagCase{"\uFF11", std::nullopt},   // a full-width digit one
                      FlagCase{"\u200B1", std::nullopt},  // a zero-width space is not white space
                      FlagCase{"\3771", std::nullopt}));  // not UTF-8

std::string content_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SessionFlagFile, WrittenAsBareDigitsReadBackAndCleared) {
  ScopedTempDir dir;
  LinuxFiles files;
  const fs::path flag = dir / "app-session.flag";

  vtn::write_session_flag(files, dir.path(), 1700000123);
  EXPECT_EQ(content_of(flag), "1700000123");
  EXPECT_EQ(vtn::read_session_flag(files, dir.path()), 1700000123);

  // A negative stamp is stored as 0, although the parser accepts signed text such as "-42".
  vtn::write_session_flag(files, dir.path(), -5);
  EXPECT_EQ(content_of(flag), "0");

  vtn::clear_session_flag(files, dir.path());
  EXPECT_FALSE(fs::exists(flag));
  EXPECT_EQ(vtn::read_session_flag(files, dir.path()), std::nullopt);
  vtn::clear_session_flag(files, dir.path());          // nothing to remove: ignored
  vtn::write_session_flag(files, dir / "missing", 1);  // cannot be written: ignored
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(SessionFlagFile, AnUnparsableFlagReadsAsNothing) {
  ScopedTempDir dir;
  LinuxFiles files;
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the read.
  std::ofstream(dir / "app-session.flag") << "17000x";
  EXPECT_EQ(vtn::read_session_flag(files, dir.path()), std::nullopt);
}

TEST(UnixSecs, WholeSecondsAndZeroBefore1970) {
  using std::chrono::system_clock;
  using namespace std::chrono_literals;
  const system_clock::time_point epoch{};
  EXPECT_EQ(vtn::unix_secs(epoch - 1s), 0);
  // Rounding down would give -1 here; the result must stop at 0 for any part of a second before
  // the epoch.
  EXPECT_EQ(vtn::unix_secs(epoch - 1ms), 0);
  EXPECT_EQ(vtn::unix_secs(epoch), 0);
  EXPECT_EQ(vtn::unix_secs(epoch + 1999ms), 1);
  EXPECT_EQ(vtn::unix_secs(system_clock::time_point(std::chrono::sys_days{std::chrono::year{2024} / 1 / 1})),
            1704067200);
}

}  // namespace
