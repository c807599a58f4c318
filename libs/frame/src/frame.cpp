// The frame's public methods, and its start and stop: the window is built, the setup hook called, the
// start page shown and the event loop run until the window closes.
#include "frame/frame.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "frame_impl.h"
#include "names.h"
#include "origin.h"
#include "responses.h"
#include "text.h"

namespace vtn::frame {

// Rethrows the exception to recover its type, so the pointer must not be null; anything not
// derived from std::exception gets the fixed text.
std::string describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

// ---- Frame ----------------------------------------------------------------------------------------------

Frame::Frame(Config config) : impl_(std::make_unique<Impl>(*this, std::move(config))) {}

// Workers may still hold the frame (spawn, run_on_main): they are stopped while it is whole.
Frame::~Frame() { impl_->pool.shutdown(); }

// Every check comes before the move into the map, so a refused call changes nothing. Late
// additions are refused because build_window registers the schemes with WebKit once, from this
// map.
std::expected<void, FrameError> Frame::add_scheme(std::string scheme, SchemeHandler handler) {
  if (impl_->ran) return std::unexpected(FrameError{"schemes must be added before the frame runs"});
  if (auto ok = check_scheme_name(scheme); !ok) return std::unexpected(FrameError{ok.error()});
  if (!handler) return std::unexpected(FrameError{cat("scheme `", scheme, "` needs a handler")});
  if (impl_->schemes.contains(scheme)) {
    return std::unexpected(FrameError{cat("scheme `", scheme, "` is already registered")});
  }
  impl_->schemes.emplace(std::move(scheme), std::move(handler));
  return {};
}

// Frame commands are looked up before the program's command handler, so one registered here hides
// a program command of the same name.
std::expected<void, FrameError> Frame::add_frame_command(std::string name, FrameCommand handler) {
  if (impl_->ran) return std::unexpected(FrameError{"frame commands must be added before the frame runs"});
  if (auto ok = check_command_name(name); !ok) return std::unexpected(FrameError{ok.error()});
  if (!handler) return std::unexpected(FrameError{cat("frame command `", name, "` needs a handler")});
  if (impl_->frame_commands.contains(name)) {
    return std::unexpected(FrameError{cat("frame command `", name, "` is already registered")});
  }
  impl_->frame_commands.emplace(std::move(name), std::move(handler));
  return {};
}

// May be left empty: dispatch then answers calls that match no frame command as not found.
void Frame::set_command_handler(CommandHandler handler) { impl_->command_handler = std::move(handler); }

void Frame::set_setup_hook(SetupHook hook) { impl_->setup_hook = std::move(hook); }

void Frame::spawn(Task task) { impl_->pool.submit(std::move(task)); }

void Frame::run_on_main(Task fn) { impl_->main->run_or_post(std::move(fn)); }

void Frame::dispatch_page_event(std::string event, std::string json_detail) {
  // The posted work holds the shared slot rather than the frame. The Impl destructor sets the slot
  // to null, so work that runs later finds nothing and returns.
  impl_->main->run_or_post([alive = impl_->alive, event = std::move(event), detail = std::move(json_detail)] {
    Impl* impl = *alive;
    if (!impl || !impl->view) return;
    const char* uri = webkit_web_view_get_uri(impl->view);
    // An event for a page of another origin, or sent before a page has an address, is dropped, not
    // kept for later.
    if (!uri || origin_of(uri) != kAppOrigin) return;
    // Both texts reach the page as string literals, so neither can carry script of its own.
    const std::string script = cat("window.dispatchEvent(new CustomEvent(", json_string(event),
                                   ", {detail: JSON.parse(", json_string(detail), ")}));");
    // The detail must be valid JSON, or JSON.parse throws in the page and no event is dispatched;
    // no callback is given, so that goes unreported here. With event saved and detail {"id":7}, a
    // listener for saved reads 7 from detail.id.
    webkit_web_view_evaluate_javascript(impl->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  });
}

void Frame::close() {
  // Destroying the window runs on_window_destroyed, which clears the pointers and quits the loop,
  // so run returns. A second close finds no window and does nothing.
  impl_->main->run_or_post([alive = impl_->alive] {
    if (Impl* impl = *alive; impl && impl->window) gtk_widget_destroy(impl->window);
  });
}

std::expected<void, FrameError> Frame::run() { return impl_->run(); }

const Config& Frame::config() const { return impl_->config; }

// ---- start and stop -------------------------------------------------------------------------------------

std::expected<void, FrameError> Frame::Impl::run() {
  if (ran) return std::unexpected(FrameError{"the frame has already run"});
  // Set before the checks below, so a run that fails on any of them cannot be tried again.
  ran = true;
  if (!config.assets) return std::unexpected(FrameError{"the frame needs an asset loader"});
  if (config.window.start_page.empty()) return std::unexpected(FrameError{"the frame needs a start page"});
  // Comes before the setup hook, which is handed the frame and can already call run_on_main or
  // close.
  main->bind_to_current_thread();
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(FrameError{"cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)"});
  }

  build_window();

  if (setup_hook) {
    std::optional<FrameError> failed;
    try {
      if (auto setup = setup_hook(owner); !setup) {
        // The message is built first and the error moved second; a braced list is evaluated left
        // to right, so the text is read before it is moved away.
        failed = FrameError{cat("setup failed: ", setup.error()), std::move(setup.error())};
      }
    } catch (...) {
      failed = FrameError{cat("setup failed: ", describe(std::current_exception()))};
    }
    if (failed) {
      // The window and context exist by now, so a failed setup has to take them down before
      // returning.
      teardown();
      return std::unexpected(std::move(*failed));
    }
  }

  // Only now: no page, hence no call, exists before the setup hook has returned.
  // (The hook may have closed the window already.)
  if (window) {
    load_start_page();
    // The loop stays null until here, so a window closed by the hook has no loop to quit and the
    // check above skips this block.
    loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    // Cleared as it is released, so on_window_destroyed cannot quit a freed loop.
    g_main_loop_unref(std::exchange(loop, nullptr));
  }
  teardown();
  return {};
}

// The window goes first, while downloads still exists to be told that the view is gone. After a
// normal run the window is already null and only the rest is released.
void Frame::Impl::teardown() {
  if (window) gtk_widget_destroy(window);  // on_window_destroyed clears window and view
  downloads.reset();
  if (context) {
    // The automation handler carries this object as its data, and the context may outlive our
    // reference to it.
    g_signal_handlers_disconnect_by_data(context, this);
    g_object_unref(std::exchange(context, nullptr));
  }
}

}  // namespace vtn::frame
