#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "restart_args.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vtn::updater {
namespace {

namespace fs = std::filesystem;

// The probe runs, restarts itself once with the same arguments and environment, and the second run ends.
TEST(Restart, TheProgramRunsAgainWithItsArguments) {
  const auto run = testing::run_tool({VTN_RESTART_PROBE, "one", "two words", ""});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string self = fs::canonical(VTN_RESTART_PROBE).string();
  EXPECT_EQ(run.output, "run 0 (" + self + "): one|two words|\nrun 1 (" + self + "): one|two words|\n");
}

// After an install the program's file is a new one: a restart must run it, not the replaced file.
TEST(Restart, RunsTheFileNowAtTheProgramsPath) {
  testing::TempDir dir;
  const fs::path probe = dir / "app";
  fs::copy_file(VTN_RESTART_PROBE, probe);
  const fs::path next = dir / "app-1.0.7";
  testing::write_file(next.string(), "#!/bin/sh\necho \"new program: $*\"\n");
  ::chmod(next.c_str(), 0755);

  const auto run = testing::run_tool({probe.string(), "replace", next.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output, "run 0 (" + fs::canonical(probe).string() + "): replace|" + next.string() +
                            "\nnew program: replace " + next.string() + "\n");
}

TEST(Restart, ReadsTheArgumentList) {
  using detail::split_cmdline;
  EXPECT_EQ(split_cmdline(std::string_view("app\0--x\0\0y\0", 11)), (std::vector<std::string>{"app", "--x", "", "y"}));
  EXPECT_EQ(split_cmdline(std::string_view("app", 3)), std::vector<std::string>{"app"});
  EXPECT_TRUE(split_cmdline("").empty());
  EXPECT_EQ(detail::program_path_from_link("/opt/veltrane/app (deleted)"), "/opt/veltrane/app");
  EXPECT_EQ(detail::program_path_from_link("/opt/veltrane/app"), "/opt/veltrane/app");
}

}  // namespace
}  // namespace vtn::updater
