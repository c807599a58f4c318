/*
 * Builds the frame commands that check for, download and install updates, and the one that
 * restarts the program. Settings from running_program_settings feed start_updater, and the
 * resulting ProgramUpdater, an updater or an error text, is shared by the four updater commands. A
 * call first passes the permission check on the calling thread, then its operation runs through
 * the environment's spawn and settles the responder with JSON or an error message. The restart
 * command stays on the calling thread and touches no updater. add_updater_commands ties this to a
 * real frame, which must outlive the registered handlers because they hold it by reference.
 */
#include "updater_commands.h"

#include <utility>

#include "core-result/pass_on.h"
#include "updater/page_json.h"
#include "updater/restart.h"

namespace vtn {
namespace {

constexpr std::string_view kUpdaterModule = "updater";
constexpr std::string_view kProcessModule = "process";

std::string not_allowed(std::string_view command) {
  return "Command " + std::string(command) + " is not allowed in this window";
}

// One updater operation: its JSON answer, or the error the page is rejected with.
using Answer = std::expected<std::string, updater::UpdateError>;
using Operation = std::function<Answer(updater::Updater&, const updater::ProgressFn&)>;

// Wraps an operation in the steps the updater commands share. The handler can be called many
// times, so it copies its captures into each task instead of moving them out.
frame::FrameCommand updater_command(std::string name, ProgramUpdater updater, PermissionCheck granted,
                                    std::shared_ptr<const UpdaterCommandEnv> env, Operation operation) {
  return [name = std::move(name), updater = std::move(updater), granted = std::move(granted), env = std::move(env),
          operation = std::move(operation)](const frame::CommandCall&, frame::Responder responder) {
    // Permission comes before the updater's own state, so a window without the grant gets the same
    // refusal whether or not an updater exists.
    if (!granted(kUpdaterModule, name)) {
      responder.reject(not_allowed(name));
      return;
    }
    if (!updater) {
      responder.reject(updater.error());
      return;
    }
    // Network and disk work: never on the window thread.
    env->spawn([target = *updater, env, operation, responder = std::move(responder)]() mutable {
      // One throttle per call, so a second download starts reporting afresh. It lives in the task
      // and the progress callback refers to it, so that callback must not be used after the
      // operation returns.
      ProgressThrottle throttle;
      updater::ProgressFn progress;
      // Without a page_event the callback stays empty, and the operations receive an empty
      // function.
      if (env->page_event) {
        progress = [&](const updater::DownloadProgress& p) {
          if (throttle.admit(p)) env->page_event(std::string(kUpdateProgressEvent), updater::progress_json(p));
        };
      }
      // The shared pointer captured as target keeps the updater alive until the operation ends,
      // even if the handler is gone by then.
      auto answer = operation(*target, progress);
      if (answer) {
        responder.resolve_json(std::move(*answer));
      } else {
        responder.reject(answer.error().message);
      }
    });
  };
}

Answer check(updater::Updater& u, const updater::ProgressFn&) {
  auto found = u.check();
  if (!found) return pass_on(found);
  return updater::check_json(*found);
}

Answer download(updater::Updater& u, const updater::ProgressFn& progress) {
  auto downloaded = u.download(progress);
  if (!downloaded) return pass_on(downloaded);
  return updater::download_json(*downloaded);
}

// A finished install has nothing to report, so the answer is the JSON text null, which still
// resolves the call.
Answer install(updater::Updater& u, const updater::ProgressFn&) {
  auto installed = u.install();
  if (!installed) return pass_on(installed);
  return "null";
}

Answer download_and_install(updater::Updater& u, const updater::ProgressFn& progress) {
  auto installed = u.download_and_install(progress);
  if (!installed) return pass_on(installed);
  return "null";
}

}  // namespace

std::expected<updater::UpdaterSettings, std::string> running_program_settings(std::string endpoint,
                                                                              std::string public_key,
                                                                              std::string current_version) {
  // Looked up first, because without the program's own file there is nothing for an update to
  // replace and no settings are made.
  auto program = updater::running_program_path();
  if (!program) return std::unexpected(program.error().message);
  updater::UpdaterSettings settings;
  settings.endpoint = std::move(endpoint);
  settings.public_key = std::move(public_key);
  settings.current_version = std::move(current_version);
  settings.platform = std::string(kUpdatePlatform);
  settings.installed_program = std::move(*program);
  return settings;
}

// Either failure, in the settings or in creating the updater, ends up as the text in
// ProgramUpdater, so the commands can still be registered and explain themselves when called.
ProgramUpdater start_updater(std::expected<updater::UpdaterSettings, std::string> settings) {
  if (!settings) return pass_on(settings);
  auto made = updater::Updater::create(std::move(*settings));
  if (!made) return std::unexpected(std::move(made.error().message));
  return std::make_shared<updater::Updater>(std::move(*made));
}

bool ProgressThrottle::admit(const updater::DownloadProgress& progress) {
  const auto total = progress.total;
  // A known total of 0 also returns here, which keeps the division below from dividing by zero.
  // Reports at or past the total pass without touching the stored step.
  if (total && progress.downloaded >= *total) return true;  // the last piece
  // The step is a whole percent, or whole MiB when there is no total. With a total of 4096, 1024
  // bytes give 25 and 1030 bytes still give 25, so the second is held back; without a total,
  // 1,500,000 bytes give 1.
  const std::uint64_t step =
      total ? static_cast<std::uint64_t>(static_cast<double>(progress.downloaded) / static_cast<double>(*total) * 100.0)
            : progress.downloaded >> 20;
  // The first report may well have step 0, equal to the initial last_step_, so started_ is what
  // lets it through.
  if (started_ && step <= last_step_) return false;
  started_ = true;
  last_step_ = step;
  return true;
}

std::vector<NamedFrameCommand> updater_commands(ProgramUpdater updater, PermissionCheck granted,
                                                UpdaterCommandEnv env) {
  // One shared environment for the handlers and the tasks they spawn, so a running task keeps its
  // callbacks valid after the command list is gone.
  const auto shared_env = std::make_shared<const UpdaterCommandEnv>(std::move(env));
  const auto command = [&](std::string name, Operation operation) {
    return NamedFrameCommand{name, updater_command(name, updater, granted, shared_env, std::move(operation))};
  };

  std::vector<NamedFrameCommand> commands;
  commands.push_back(command("check", check));
  commands.push_back(command("download", download));
  commands.push_back(command("install", install));
  commands.push_back(command("download_and_install", download_and_install));

  // On the window thread, where the call arrives: nothing else runs while the process is replaced.
  commands.push_back({"restart", [granted, shared_env](const frame::CommandCall&, frame::Responder responder) {
                        if (!granted(kProcessModule, "restart")) {
                          responder.reject(not_allowed("restart"));
                          return;
                        }
                        // Reaching the reject means restart returned, which it does only on
                        // failure; a successful restart leaves nobody to answer.
                        responder.reject(shared_env->restart().message);
                      }});
  return commands;
}

std::expected<void, frame::FrameError> add_updater_commands(frame::Frame& frame, ProgramUpdater updater,
                                                            PermissionCheck granted) {
  UpdaterCommandEnv env;
  env.spawn = [&frame](frame::Task task) { frame.spawn(std::move(task)); };
  env.page_event = [&frame](std::string event, std::string detail) {
    frame.dispatch_page_event(std::move(event), std::move(detail));
  };
  // The environment must return an error in every case, so a return from restart_program without
  // one is given a general RestartFailed text.
  env.restart = [] {
    auto restarted = updater::restart_program();
    if (!restarted) return std::move(restarted.error());
    return updater::UpdateError{updater::UpdateErrc::RestartFailed, "the program could not be restarted"};
  };
  for (auto& command : updater_commands(std::move(updater), std::move(granted), std::move(env))) {
    // The first refused registration ends the loop and is returned; commands added before it are
    // not taken back here.
    if (auto added = frame.add_frame_command(std::move(command.name), std::move(command.handler)); !added) {
      return added;
    }
  }
  return {};
}

}  // namespace vtn
