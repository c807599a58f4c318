// Runs a program to its end with the given arguments and environment additions, capturing its output.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vtn::updater::testing {

struct ToolRun {
  int exit_code = -1;  // -1: could not start, or ended by a signal
  std::string output;  // standard output and standard error together
};

ToolRun run_tool(const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& extra_env = {});

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

}  // namespace vtn::updater::testing
