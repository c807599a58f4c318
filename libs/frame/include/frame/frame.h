// The application frame: one GTK window with one web view that shows the program's embedded pages.
//
//   vtn::frame::Frame frame{config};
//   frame.add_scheme("files", serve_files);          // optional, any number
//   frame.set_command_handler(dispatch);             // the program's commands
//   frame.set_setup_hook(setup);                     // once, before the first call is delivered
//   auto ran = frame.run();                          // returns when the window closes
//
// Schemes served: app://localhost/ (assets, under the configured content security policy),
// ipc://localhost/<command> (command calls, see command.h) and each scheme added with add_scheme.
// Command calls are answered only for this frame's web view while it shows a page of app://localhost;
// the view never leaves that origin (clicked http(s) links go to Config::open_external instead).
//
// Threads: GTK and WebKit are used only on the thread that calls run() (the window thread). Handlers,
// the setup hook and the asset loader are called there. Responders, spawn() and run_on_main() may be
// used from any thread.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "frame/command.h"
#include "frame/config.h"
#include "frame/error.h"
#include "frame/scheme.h"

namespace vtn::frame {

class Frame;

// Work for a worker or for the window thread; it may own move-only things such as a Responder.
using Task = std::move_only_function<void()>;

// Runs once on the window thread after the window exists and before any call is delivered.
// An error it returns closes the window and comes back from run() unchanged, as FrameError::setup_error;
// one it throws comes back in the message only.
using SetupHook = std::function<std::expected<void, std::string>(Frame& frame)>;

class Frame {
 public:
  explicit Frame(Config config);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // Registration: before run(). Names already taken, reserved or malformed are refused.
  // Scheme names: a lower-case letter, then letters, digits, "+", "-" or "."; not app, ipc, or a web scheme.
  std::expected<void, FrameError> add_scheme(std::string scheme, SchemeHandler handler);
  // The frame's own commands (updater, restart), consulted before the program's handler.
  std::expected<void, FrameError> add_frame_command(std::string name, FrameCommand handler);
  void set_command_handler(CommandHandler handler);
  void set_setup_hook(SetupHook hook);

  // Runs the task on a worker thread at once: no task waits for another to finish. Running tasks are
  // waited for when the frame is destroyed; one handed over during that is dropped (its responders reject).
  void spawn(Task task);

  // Runs fn on the window thread (at once when called there).
  void run_on_main(Task fn);

  // Dispatches a CustomEvent named `event` on the page's window with `json_detail` (JSON text) parsed as
  // its detail: how work on a worker tells the page how far it got. Any thread. Dropped while no page of
  // app://localhost is shown; a detail that is not JSON makes the page's script throw, nothing else.
  void dispatch_page_event(std::string event, std::string json_detail);

  // Closes the window, which ends run(). Any thread.
  void close();

  // Creates the window, calls the setup hook, shows the start page and runs the event loop until the
  // window closes. Only once per Frame.
  std::expected<void, FrameError> run();

  const Config& config() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vtn::frame
