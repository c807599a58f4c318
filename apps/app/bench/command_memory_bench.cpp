// Peak memory of one command call against the size of its body, from the body the frame hands over to the
// answer: `lock_status` with megabytes of `{}` under a key it never reads, `greet` with the same beside its
// name, and `save_to_desktop` with an 80 MiB byte array. Each call runs in a child process of its own, whose peak
// resident size (VmHWM) less its size before the body existed is the call's peak; the baseline is the body itself.
// Goal: at most 4 bodies.
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "app_state.h"
#include "command.h"
#include "core-crypto/seal.h"
#include "core-store/store.h"

namespace {

namespace fs = std::filesystem;
constexpr double kGoal = 4.0;
constexpr std::size_t kMiB = 1024 * 1024;

std::size_t status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.starts_with(prefix)) return std::stoul(line.substr(prefix.size()));
  }
  return 0;
}

// {"unused":[{},{},...]} of `size` bytes (after `before`, e.g. a key the command reads): nothing under
// "unused" is an argument of the command.
vtn::Bytes empty_objects_body(std::size_t size, const std::string& before = "") {
  vtn::Bytes body;
  body.reserve(size);
  const std::string head = "{" + before + R"("unused":[{})";
  body.assign(head.begin(), head.end());
  while (body.size() + 5 <= size) body.insert(body.end(), {',', '{', '}'});
  body.insert(body.end(), {']', '}'});
  return body;
}

// {"bytes":[n,n,...],"filename":"big.pdf"} with `count` random bytes.
vtn::Bytes byte_array_body(std::size_t count) {
  std::mt19937 random(7);
  vtn::Bytes body;
  body.reserve(count * 4 + 64);
  const std::string head = R"({"bytes":[)";
  body.assign(head.begin(), head.end());
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) body.push_back(',');
    const std::string n = std::to_string(random() % 256);
    body.insert(body.end(), n.begin(), n.end());
  }
  const std::string tail = R"(],"filename":"big.pdf"})";
  body.insert(body.end(), tail.begin(), tail.end());
  return body;
}

struct Measured {
  double body_mib = 0;
  double peak_mib = 0;
  bool answered = false;
};

// In a child: build the body, make the call, report body size, peak added and whether the call succeeded.
template <class MakeBody>
Measured measure_in_child(const std::string& command, MakeBody make_body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    const std::size_t before_kib = status_kib("VmRSS");
    const fs::path dir = fs::temp_directory_path() / ("vtn-command-memory-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto store = vtn::Store::open_store(":memory:", vtn::random_key());
    if (!store) std::_Exit(2);
    vtn::AppState state(dir, std::move(*store), vtn::random_key());
    vtn::AppHandle app;
    app.desktop_dir = dir;
    vtn::CommandEnv env{&state, &app, {}};

    vtn::Bytes body = make_body();
    Measured m;
    m.body_mib = static_cast<double>(body.size()) / kMiB;
    vtn::CommandReply reply;
    vtn::dispatch_command(env, vtn::make_command_call(command, std::move(body), false),
                          [&reply](vtn::CommandReply r) { reply = std::move(r); });
    m.peak_mib = static_cast<double>(status_kib("VmHWM") - before_kib) / 1024;
    m.answered = reply.kind == vtn::CommandReply::Kind::Json;
    if (!m.answered) std::fprintf(stderr, "%s: %s\n", command.c_str(), reply.text.substr(0, 200).c_str());
    fs::remove_all(dir);
    if (::write(pipe_fds[1], &m, sizeof m) != sizeof m) std::_Exit(3);
    std::_Exit(0);
  }
  ::close(pipe_fds[1]);
  Measured m;
  const bool got = ::read(pipe_fds[0], &m, sizeof m) == sizeof m;
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!got) m = {};
  return m;
}

std::map<std::string, Measured>& results() {
  static std::map<std::string, Measured> r;
  return r;
}

template <class MakeBody>
void run(benchmark::State& state, const std::string& label, const std::string& command, MakeBody make_body) {
  Measured m;
  for (auto _ : state) m = measure_in_child(command, make_body);
  state.counters["body_MiB"] = m.body_mib;
  state.counters["peak_MiB"] = m.peak_mib;
  state.counters["peak_per_body"] = m.body_mib > 0 ? m.peak_mib / m.body_mib : 0;
  if (!m.answered) state.SkipWithError("the call was not answered with a result");
  results()[label] = m;
}

void BM_LockStatusEmptyObjects(benchmark::State& state) {
  const std::size_t mib = static_cast<std::size_t>(state.range(0));
  run(state, "lock_status, " + std::to_string(mib) + " MiB of {} under an unused key", "lock_status",
      [mib] { return empty_objects_body(mib * kMiB); });
}
BENCHMARK(BM_LockStatusEmptyObjects)->Arg(64)->Arg(128)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same beside a key that the command does read, so the body is read through.
void BM_GreetEmptyObjects(benchmark::State& state) {
  const std::size_t mib = static_cast<std::size_t>(state.range(0));
  run(state, "greet, " + std::to_string(mib) + " MiB of {} beside its name", "greet",
      [mib] { return empty_objects_body(mib * kMiB, R"("name":"Ada",)"); });
}
BENCHMARK(BM_GreetEmptyObjects)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SaveToDesktopByteArray(benchmark::State& state) {
  const std::size_t mib = static_cast<std::size_t>(state.range(0));
  run(state, "save_to_desktop, a byte array of " + std::to_string(mib) + " MiB", "save_to_desktop",
      [mib] { return byte_array_body(mib * kMiB); });
}
BENCHMARK(BM_SaveToDesktopByteArray)->Arg(80)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("peak memory of one call against its body (goal: at most %.0f bodies)\n", kGoal);
  for (const auto& [label, m] : results()) {
    const double ratio = m.body_mib > 0 ? m.peak_mib / m.body_mib : 0;
    std::printf("  %s: body %.0f MiB, peak %.0f MiB = %.2f bodies: %s\n", label.c_str(), m.body_mib, m.peak_mib, ratio,
                m.answered && ratio <= kGoal ? "met" : "MISSED");
  }
  return 0;
}
