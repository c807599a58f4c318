// The window's update and restart commands, answered by the frame before the program's own commands:
//
//   check                 {"available":true,"version":"1.0.7","notes":"...","pub_date":"..."}
//                         or {"available":false,"version":null,"notes":null,"pub_date":null}
//   download              {"version":"1.0.7","size":4096}; the verified file is held for install
//   install               null, once the held file replaced the installed program
//   download_and_install  null, once the offered update is downloaded, verified and installed
//   restart               no answer: the program is replaced by a new run of its installed file
//
// A failure rejects with the updater's error text, which the banner shows after "Update failed: ".
// While a download runs, the page receives "vtn-update-progress" events whose detail is
// {"downloaded":n,"total":n|null}. There is no command that ends the program.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/command.h"
#include "frame/error.h"
#include "frame/frame.h"
#include "updater/updater.h"

namespace vtn {

inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";
inline constexpr std::string_view kUpdateProgressEvent = "vtn-update-progress";

// The updater of this run, or why there is none: every updater command then rejects with that text.
using ProgramUpdater = std::expected<std::shared_ptr<updater::Updater>, std::string>;

// Settings for updating the running program: our platform, and the running program's file as the one
// an update replaces. Errors when that file cannot be found.
std::expected<updater::UpdaterSettings, std::string> running_program_settings(std::string endpoint,
                                                                              std::string public_key,
                                                                              std::string current_version);

ProgramUpdater start_updater(std::expected<updater::UpdaterSettings, std::string> settings);

// Whether the window grants `command` of `module` ("updater", "process"); the program asks its
// configured capabilities.
using PermissionCheck = std::function<bool(std::string_view module, std::string_view command)>;

// Lets through the first report, each new whole percent (each MiB when the size is unknown) and the
// last, so a fast download does not flood the window thread with page events.
class ProgressThrottle {
 public:
  bool admit(const updater::DownloadProgress& progress);

 private:
  bool started_ = false;
  std::uint64_t last_step_ = 0;
};

// What the commands need from the frame; add_updater_commands fills it from a real one.
struct UpdaterCommandEnv {
  std::function<void(frame::Task)> spawn;                                  // runs blocking work on a worker
  std::function<void(std::string event, std::string json_detail)> page_event;  // may be empty
  std::function<updater::UpdateError()> restart;  // returns only when the restart failed
};

struct NamedFrameCommand {
  std::string name;
  frame::FrameCommand handler;
};

// The five commands; a command its window is not granted is refused without touching the updater.
std::vector<NamedFrameCommand> updater_commands(ProgramUpdater updater, PermissionCheck granted, UpdaterCommandEnv env);

// Registers the five commands on `frame`: updater work on its workers, progress as page events,
// restart on the window thread through updater::restart_program.
std::expected<void, frame::FrameError> add_updater_commands(frame::Frame& frame, ProgramUpdater updater,
                                                            PermissionCheck granted);

}  // namespace vtn
