// download_form of a 25 MiB file from a loopback server, called by name through dispatch_command,
// against the curl program fetching the same file from the same server in the same run. Then the
// memory one call adds at its peak, against the file's size (goal: at most twice).
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "command.h"
#include "core-fetch/fetch.h"
#include "network_commands.h"
#include "ratio.h"
#include "support/test_server.h"

extern char** environ;

namespace {

const std::string& file() { return vtn::testing::pattern_body(vtn::MAX_DOWNLOAD_BYTES); }
vtn::testing::TestServer& server() { return vtn::testing::full_size_download_server(); }

struct Program {
  Program() {
    auto net = std::make_shared<vtn::Network>();
    test_net.http_port = server().port();
    net->fetch_public_url = [this](std::string_view url) { return vtn::fetch_public_url(url, test_net); };
    app.network = net;
    env.app = &app;
  }
  // The size of the answered body, 0 on failure.
  std::size_t download() const {
    std::size_t size = 0;
    vtn::dispatch_command(
        env, vtn::CommandCall{"download_form", nlohmann::json{{"url", "http://files.example.test/form.pdf"}}},
        [&size](vtn::CommandReply r) {
          if (r.kind == vtn::CommandReply::Kind::Raw) size = r.raw.size();
        });
    return size;
  }

  vtn::TestNetwork test_net;
  vtn::AppHandle app;
  vtn::CommandEnv env;
};

void BM_DownloadFormCommand(benchmark::State& state) {
  const Program program;
  for (auto _ : state) {
    if (program.download() != file().size()) state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file().size()));
}
BENCHMARK(BM_DownloadFormCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlProgram(benchmark::State& state) {
  const std::string url = "http://127.0.0.1:" + std::to_string(server().port()) + "/form.pdf";
  char* argv[] = {const_cast<char*>("curl"),      const_cast<char*>("-sSf"),      const_cast<char*>("-o"),
                  const_cast<char*>("/dev/null"), const_cast<char*>(url.c_str()), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("curl failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file().size()));
}
BENCHMARK(BM_CurlProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS").
long status_kib(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// Measured first, in a fresh process: later downloads reuse memory the allocator kept from earlier
// ones and would show less than one call needs. The peak resident size is reset to the current
// one (clear_refs 5) once the server's copy of the file is resident, so the peak read after the
// call is what the call added.
void report_peak_memory() {
  const Program program;
  (void)file();
  (void)server();
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kib("VmRSS");
  const bool ok = program.download() == file().size();
  const long peak = status_kib("VmHWM");
  if (!ok || before < 0 || peak < 0) {
    std::printf("peak memory of download_form: not measured\n");
    return;
  }
  const double added = static_cast<double>(peak - before) * 1024.0;
  const double ratio = added / static_cast<double>(file().size());
  std::printf("peak memory of download_form: %.1f MiB added for a %.1f MiB file = %.2fx (goal <= 2.00): %s\n",
              added / 1048576.0, static_cast<double>(file().size()) / 1048576.0, ratio,
              ratio <= 2.0 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  report_peak_memory();
  return vtn::bench::run_with_ratios(argc, argv,
                                     {{"BM_DownloadFormCommand/real_time", "BM_CurlProgram/real_time", 1.3}});
}
