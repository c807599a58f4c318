// A program that restarts itself through restart_program and reports each run on standard output.
//   VTN_RESTART_COUNT   how many restarts came before this run (absent: none)
//   argv[1] == "replace": before restarting, argv[2] (a new program) is renamed over this program's file
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "updater/restart.h"

int main(int argc, char** argv) {
  const char* count_text = std::getenv("VTN_RESTART_COUNT");
  const int count = count_text ? std::atoi(count_text) : 0;
  std::string args;
  for (int i = 1; i < argc; ++i) args += std::string(i > 1 ? "|" : "") + argv[i];
  const auto self = vtn::updater::running_program_path();
  std::printf("run %d (%s): %s\n", count, self ? self->c_str() : "?", args.c_str());
  std::fflush(stdout);
  if (count >= 1) return 0;

  if (argc >= 3 && std::string_view(argv[1]) == "replace") {
    if (!self || std::rename(argv[2], self->c_str()) != 0) return 5;
  }
  ::setenv("VTN_RESTART_COUNT", std::to_string(count + 1).c_str(), 1);
  const auto restarted = vtn::updater::restart_program();
  std::printf("restart failed: %s\n", restarted ? "" : restarted.error().message.c_str());
  return 2;
}
