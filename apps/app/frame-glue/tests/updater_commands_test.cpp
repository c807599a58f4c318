/*
 * Tests the updater's frame commands and the filter for download progress, without a window or an
 * update server that answers. Harness builds the commands over an environment whose spawn only
 * queues work and whose restart counts the call and reports failure. A test makes an updater from
 * settings, hands it to Harness with a set of grants, calls a command by name and reads the status
 * and the JSON text of the answer. Work that a command spawns runs only in run_queued(), so an
 * answer present before that came on the calling thread.
 */
#include "updater_commands.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vtn {
namespace {

// A real minisign public key (base64 of the .pub file), the build's default setting.
constexpr const char* kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQ0Y5OEM0NDJDMzMxNTQyRApSV1F0VkRIRFFzU1l6Nzk0SFlsTmUxa3Zy"
    "a0F3OUU1aUpQR2N2MjI0NmdWNmhTWjYvd28rOHJZTwo=";
// Nothing listens on the discard port of the loopback address: a check there fails at once.
constexpr const char* kDeadEndpoint = "https://127.0.0.1:9/download/latest.json";

struct Answer {
  int status = 0;
  std::string body;
};

// The five commands over a fake frame: spawned work waits in a queue, restarts are counted.
struct Harness {
  std::deque<frame::Task> queued;
  int restarts = 0;
  std::vector<NamedFrameCommand> commands;

  // The spawn and restart callbacks capture this, so a Harness has to stay where it was built for
  // as long as its commands are used.
  Harness(ProgramUpdater updater, std::set<std::pair<std::string, std::string>> grants) {
    UpdaterCommandEnv env;
    env.spawn = [this](frame::Task task) { queued.push_back(std::move(task)); };
    env.restart = [this] {
      ++restarts;
      return updater::UpdateError{updater::UpdateErrc::RestartFailed, "the program could not be restarted: EACCES"};
    };
    commands = updater_commands(
        std::move(updater),
        [grants = std::move(grants)](std::string_view module, std::string_view command) {
          // Exact match on the pair of module and command, so a test can withhold a single grant
          // or give it under the wrong module.
          return grants.contains({std::string(module), std::string(command)});
        },
        std::move(env));
  }

  // Calls the command on "the window thread"; the answer, if one came before any queued work ran.
  std::shared_ptr<std::optional<Answer>> call(std::string_view name) {
    // Shared with the responder's callback, because the answer may arrive only when a queued task
    // runs, after call() has returned. Until then the optional inside stays empty.
    auto answer = std::make_shared<std::optional<Answer>>();
    frame::Responder responder(std::string(name), [answer](frame::Reply reply) {
      *answer = Answer{reply.status, std::string(reply.body.begin(), reply.body.end())};
    });
    for (auto& command : commands) {
      // The responder is moved into the handler, which relies on the command names being distinct:
      // a second match would receive one already moved from.
      if (command.name == name) command.handler(frame::CommandCall{std::string(name), {}, false}, std::move(responder));
    }
    return answer;
  }

  void run_queued() {
    while (!queued.empty()) {
      // The task leaves the queue before it runs, so it may queue more work itself; the loop goes
      // on until that is done too.
      auto task = std::move(queued.front());
      queued.pop_front();
      task();
    }
  }
};

// The address and the key are well formed, so the updater is made; it is the check over the
// network that fails.
ProgramUpdater dead_end_updater() {
  return start_updater(running_program_settings(kDeadEndpoint, kPublicKey, "1.0.6"));
}

TEST(UpdaterCommands, AreTheFiveFrameCommandsAndNoExit) {
  Harness h(dead_end_updater(), {});
  std::vector<std::string> names;
  for (const auto& c : h.commands) names.push_back(c.name);
  // Comparing the whole vector fixes the order of the commands too, and a sixth command, such as
  // an exit, would fail it.
  EXPECT_EQ(names, (std::vector<std::string>{"check", "download", "install", "download_and_install", "restart"}));
}

TEST(UpdaterCommands, EachIsRefusedWithoutItsOwnPermission) {
  // Each command's grant is given to no other: the module and command names are the permission's.
  const std::vector<std::pair<std::string, std::string>> grants{
      {"updater", "check"}, {"updater", "download"}, {"updater", "install"},
      {"updater", "download_and_install"}, {"process", "restart"}};
  for (const auto& [module, command] : grants) {
    SCOPED_TRACE(command);
    // Leaves out one grant at a time and adds the same command under the other module. For restart
    // the set holds the four updater grants and ("updater", "restart"), and the call must still be
    // refused.
    std::set<std::pair<std::string, std::string>> all_but_this(grants.begin(), grants.end());
    all_but_this.erase({module, command});
    all_but_this.insert({module == "updater" ? "process" : "updater", command});  // the wrong module's grant
    Harness h(dead_end_updater(), all_but_this);

    const auto answer = h.call(command);
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->status, 400);
    EXPECT_EQ((*answer)->body, "\"Command " + command + " is not allowed in this window\"");
    // The refusal is answered on the calling thread, before any work is spawned or a restart is
    // tried.
    EXPECT_TRUE(h.queued.empty());
    EXPECT_EQ(h.restarts, 0);
  }
}

TEST(UpdaterCommands, UpdaterWorkRunsOffTheWindowThreadAndRejectsWithTheUpdatersText) {
  Harness h(dead_end_updater(), {{"updater", "check"}});
  const auto answer = h.call("check");
  EXPECT_FALSE(answer->has_value()) << "answered on the window thread";
  ASSERT_EQ(h.queued.size(), 1U);
  h.run_queued();
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ((*answer)->status, 400);
  // Only the start of the text is compared, because the rest depends on how the connection failed.
  // The opening quote is there because the body is a JSON string.
  EXPECT_TRUE((*answer)->body.starts_with("\"could not download the update manifest: ")) << (*answer)->body;
}

TEST(UpdaterCommands, BeforeACheckThereIsNothingToDownloadOrInstall) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"download", "\"there is no update to download — check first\""},
      {"install", "\"there is no downloaded update to install\""},
      {"download_and_install", "\"there is no update to download — check first\""},
  };
  for (const auto& [command, want] : cases) {
    SCOPED_TRACE(command);
    // A fresh Harness for each command, so none of them can find an update left by an earlier
    // call.
    Harness h(dead_end_updater(), {{"updater", command}});
    const auto answer = h.call(command);
    h.run_queued();
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->status, 400);
    EXPECT_EQ((*answer)->body, want);
  }
}

TEST(UpdaterCommands, WithoutAnUpdaterEachUpdaterCommandRejectsWithWhyThereIsNone) {
  // The key cannot be used, so no updater is made and missing carries the reason. Each updater
  // command must repeat that reason at once, which is why run_queued() is not called before the
  // answers are read.
  const ProgramUpdater missing = start_updater(running_program_settings(kDeadEndpoint, "not a key", "1.0.6"));
  ASSERT_FALSE(missing.has_value());
  Harness h(missing, {{"updater", "check"}, {"updater", "download"}, {"updater", "install"},
                      {"updater", "download_and_install"}, {"process", "restart"}});
  for (const char* command : {"check", "download", "install", "download_and_install"}) {
    SCOPED_TRACE(command);
    const auto answer = h.call(command);
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->status, 400);
    EXPECT_EQ((*answer)->body, "\"" + missing.error() + "\"");
  }
  EXPECT_TRUE(h.queued.empty());

  // Restarting does not need the updater; a failed exec is the only answer it ever gives.
  const auto restart = h.call("restart");
  // The count shows that the command reached the environment's restart even though there is no
  // updater.
  EXPECT_EQ(h.restarts, 1);
  ASSERT_TRUE(restart->has_value());
  EXPECT_EQ((*restart)->body, "\"the program could not be restarted: EACCES\"");
}

TEST(UpdaterCommands, TheRunningProgramsSettingsTakeHttpsOnly) {
  struct Case {
    std::string endpoint;
    std::string public_key;
    std::string version;
    std::optional<std::string> error;  // nothing: the updater is made
  };
  const std::vector<Case> cases{
      {"https://updates.example.test/download/latest.json", kPublicKey, "1.0.6", std::nullopt},
      {"http://127.0.0.1:8080/download/latest.json", kPublicKey, "1.0.6", "the update address does not use https"},
      {"http://updates.example.test/download/latest.json", kPublicKey, "1.0.6",
       "the update address does not use https"},
      {"https://updates.example.test/download/latest.json", kPublicKey, "v1.0.6",
       "updater setting: the current version is not a semantic version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint + " " + c.version);
    auto settings = running_program_settings(c.endpoint, c.public_key, c.version);
    // Settings are made even for the addresses and the version that are refused later; the refusal
    // comes from start_updater. In the second case even a loopback address over http is turned
    // down, since allow_loopback_http is off.
    ASSERT_TRUE(settings.has_value()) << settings.error();
    EXPECT_EQ(settings->platform, "linux-x86_64");
    EXPECT_FALSE(settings->allow_loopback_http);
    EXPECT_TRUE(settings->installed_program.is_absolute());
    // Compares file identity, not spelling: /proc/self/exe is a link to the running program, so
    // the two paths may differ as text.
    EXPECT_TRUE(std::filesystem::equivalent(settings->installed_program, "/proc/self/exe"));
    // settings is moved from here, so the checks on its fields have to come first.
    const auto made = start_updater(std::move(settings));
    if (c.error) {
      ASSERT_FALSE(made.has_value());
      EXPECT_EQ(made.error(), *c.error);
    } else {
      EXPECT_TRUE(made.has_value()) << made.error();
    }
  }
}

// With 1000 bytes in all, 10 is 1 % and is admitted as the first report; 15 and 19 are still 1 %,
// 20 is 2 %, 501 stays at the 50 % of 500, and 1000 is the end. Without a total the step is one
// MiB: MiB - 1 is still in the first step, MiB opens the next, and 3 * MiB is admitted although
// the step before it was never reported.
TEST(ProgressThrottle, AdmitsTheFirstEachNewStepAndTheLast) {
  using P = updater::DownloadProgress;
  struct Case {
    const char* what;
    std::vector<P> reports;
    std::vector<bool> admitted;
  };
  constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
  const std::vector<Case> cases{
      {"known size: whole percents",
       {{10, 1000}, {15, 1000}, {19, 1000}, {20, 1000}, {500, 1000}, {501, 1000}, {999, 1000}, {1000, 1000}},
       {true, false, false, true, true, false, true, true}},
      {"unknown size: each MiB",
       {{100, {}}, {MiB - 1, {}}, {MiB, {}}, {MiB + 5, {}}, {3 * MiB, {}}},
       {true, false, true, false, true}},
      {"one piece that is all of it", {{4096, 4096}}, {true}},
      {"an empty file", {{0, 0}}, {true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The throttle remembers what it last admitted, so each case starts with a new one.
    ProgressThrottle throttle;
    std::vector<bool> admitted;
    for (const auto& p : c.reports) admitted.push_back(throttle.admit(p));
    EXPECT_EQ(admitted, c.admitted);
  }
}

}  // namespace
}  // namespace vtn
