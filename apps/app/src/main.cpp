// The desktop program: builds the frame, registers the model scheme, the setup hook and the commands,
// then runs the window until it closes.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app-config/assets.h"
#include "app-config/context.h"
#include "app-shared/data_dir.h"
#include "app_lock.h"
#include "app-config/settings.h"
#include "app_state.h"
#include "companion_commands.h"
#include "command.h"
#include "dispatcher.h"
#include "embedded_assets.h"
#include "frame/frame.h"
#include "model_scheme.h"
#include "platform/credential_store.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/system_fonts.h"
#include "platform/uri_opener.h"
#include "program_network.h"
#include "startup.h"
#include "update_settings.h"
#include "updater_commands.h"

namespace {

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// The configuration is large; it is built on a thread with an 8 MiB stack, as on the platforms where
// the default stack is too small for it.
vtn::Context build_context() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{8} * 1024 * 1024);
  vtn::Context out{};
  pthread_t thread;
  auto body = [](void* p) -> void* {
    *static_cast<vtn::Context*>(p) = vtn::build_context_on_thread();
    return nullptr;
  };
  if (pthread_create(&thread, &attr, body, &out) != 0) die("unable to create thread with 8MiB stack");
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return out;
}

vtn::AppHandle make_app_handle(const vtn::platform::Folders& folders) {
  vtn::AppHandle app;
  app.app_data_dir = folders.app_data_dir();
  if (auto d = folders.user_dir(vtn::platform::UserDir::Desktop)) app.desktop_dir = *d;
  if (auto d = folders.user_dir(vtn::platform::UserDir::Documents)) app.documents_dir = *d;
  if (const char* home = std::getenv("HOME")) app.home_dir = home;
  app.config_dir = folders.config_dir();
  std::error_code ec;
  app.exe_dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  app.open_url = [](const std::string& url) -> std::expected<void, std::string> {
    return vtn::platform::GioUriOpener().open_uri(url);
  };
  app.network = vtn::program_network();
  app.find_system_font = [](std::string_view name) -> std::optional<std::filesystem::path> {
    return vtn::platform::FontconfigFonts().find_file(name).value_or(std::nullopt);
  };
  return app;
}

vtn::frame::Reply to_frame_reply(vtn::CommandReply reply) {
  switch (reply.kind) {
    case vtn::CommandReply::Kind::Json:
      return vtn::frame::Reply::json(std::move(reply.text));
    case vtn::CommandReply::Kind::Raw:
      return vtn::frame::Reply::bytes(std::move(reply.raw));
    case vtn::CommandReply::Kind::Reject:
      break;
  }
  return vtn::frame::Reply::rejection(reply.text);
}

vtn::frame::SchemeResponse to_scheme_response(vtn::ModelFileAnswer answer) {
  if (answer.status != 200) return {404, "", {}, std::vector<std::uint8_t>{}};
  return {200, std::move(answer.content_type), {{"Access-Control-Allow-Origin", "*"}}, std::move(answer.file)};
}

struct Program {
  vtn::platform::LinuxFolders folders;
  vtn::platform::LinuxFiles files;
  vtn::platform::SecretServiceStore credentials;
  std::unique_ptr<vtn::AppState> state;
  vtn::AppHandle app;
  vtn::CommandEnv env;
};

}  // namespace

int main(int argc, char** argv) {
  Program program;
  program.app = make_app_handle(program.folders);

  const vtn::Context context = build_context();

  vtn::frame::Config config;
  config.window.label = std::string(context.main_window.label);
  config.window.title = std::string(context.main_window.title);
  config.window.width = context.main_window.width;
  config.window.height = context.main_window.height;
  config.window.start_page = std::string(context.main_window.page);
  config.content_security_policy = vtn::content_security_policy(context);
  config.assets = [](std::string_view path) { return vtn::serve_embedded_asset(vtn::EMBEDDED_ASSETS, path); };
  config.open_external = [](std::string_view uri) { (void)vtn::platform::GioUriOpener().open_uri(uri); };
  config.automation = vtn::frame::automation_requested({argv, static_cast<std::size_t>(argc)});
  // The dispatcher answers malformed bodies itself, with its invalid-args texts.
  config.check_json_bodies = false;
  config.camera = true;  // the vault screen reads identity documents from the rear camera

  vtn::frame::Frame frame{std::move(config)};
  program.env.app = &program.app;
  program.env.spawn_task = [&frame](std::function<void()> task) { frame.spawn(std::move(task)); };

  // The updater and restart commands, each callable only when the window's capability grants it.
  const std::string window_label(context.main_window.label);
  auto updater_added = vtn::add_updater_commands(
      frame, vtn::start_updater(vtn::program_updater_settings(context)),
      [&context, window_label](std::string_view module, std::string_view command) {
        return vtn::window_has_permission(context, window_label, vtn::command_permission(module, command));
      });
  if (!updater_added) die(updater_added.error().message);

  // Model files: decided and streamed from a worker, so neither a slow disk nor a file of hundreds
  // of megabytes holds the window thread.
  auto models_added = frame.add_scheme("vtnmodel", [&frame, &program](const vtn::frame::SchemeRequest& request,
                                                                      vtn::frame::SchemeResponder responder) {
    frame.spawn([&program, path = request.path, responder = std::move(responder)]() mutable {
      responder.respond(to_scheme_response(vtn::serve_model_file(program.app, path)));
    });
  });
  if (!models_added) die(models_added.error().message);

  frame.set_setup_hook([&program](vtn::frame::Frame&) -> std::expected<void, std::string> {
    auto state = vtn::open_app_state(vtn::platform::env_var(vtn::kDataDirVariable), program.folders, program.files,
                                     program.credentials);
    if (!state) return std::unexpected(state.error().text());
    program.state = std::move(*state);
    program.env.state = program.state.get();
    try {
      std::thread(vtn::session_heartbeat, program.state->data_dir, program.state->unlocked, vtn::HeartbeatOptions{})
          .detach();
    } catch (const std::system_error&) {
      return std::unexpected("failed to spawn thread");
    }
    if (auto line = vtn::auto_register_companion(program.app, vtn::DEFAULT_COMPANION_EXTENSION_ID)) {
      std::fprintf(stderr, "%s\n", line->c_str());
    }
    return {};
  });

  frame.set_command_handler([&program](vtn::frame::CommandCall& call, vtn::frame::Responder& responder) {
    if (!vtn::is_command(call.name)) return false;
    auto shared = std::make_shared<vtn::frame::Responder>(std::move(responder));
    // The body moves on, never copied: a call may carry hundreds of megabytes.
    auto command_call =
        vtn::make_command_call(call.name, std::move(call.body), call.is_raw, std::move(call.unreadable_body));
    return vtn::dispatch_command(program.env, std::move(command_call),
                                 [shared](vtn::CommandReply reply) { shared->send(to_frame_reply(std::move(reply))); });
  });

  // Start-up failures are printed in the setup hook's own words, the frame's with the program's name.
  if (auto ran = frame.run(); !ran) {
    die(ran.error().setup_error.value_or("error while running Veltrane: " + ran.error().message));
  }
  // The window is closed: end now rather than wait for a download still running on a worker.
  std::fflush(nullptr);
  std::_Exit(0);
}
