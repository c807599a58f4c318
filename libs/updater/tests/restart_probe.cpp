// A program that restarts itself through restart_program and reports each run on standard output.
//   VTN_RESTART_COUNT   how many restarts came before this run (absent: none)
//   argv[1] == "replace": before restarting, argv[2] (a new program) is renamed over this program's file
#include <unistd.h>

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
  std::printf("run %d: %s\n", count, args.c_str());
  std::fflush(stdout);
  if (count >= 1) return 0;

  if (argc >= 3 && std::string_view(argv[1]) == "replace") {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 4;
    self[n] = '\0';
    if (std::rename(argv[2], self) != 0) return 5;
  }
  ::setenv("VTN_RESTART_COUNT", std::to_string(count + 1).c_str(), 1);
  const auto restarted = vtn::updater::restart_program();
  std::printf("restart failed: %s\n", restarted ? "" : restarted.error().message.c_str());
  return 2;
}
