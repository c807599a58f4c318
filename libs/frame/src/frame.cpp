// The window, the web view and the wiring between WebKit and the program's handlers.
#include "frame/frame.h"

#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "call_request.h"
#include "downloads.h"
#include "main_thread.h"
#include "names.h"
#include "origin.h"
#include "responses.h"
#include "scheme_io.h"
#include "text.h"
#include "worker_pool.h"

namespace vtn::frame {
namespace {

std::optional<std::string_view> find_header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (g_ascii_strcasecmp(key.c_str(), std::string(name).c_str()) == 0) return value;
  }
  return std::nullopt;
}

std::string describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace

struct Frame::Impl {
  // Handed to WebKit as the user data of one scheme's callback.
  struct SchemeBinding {
    Impl* impl;
    std::string scheme;
    SchemeHandler handler;  // empty for the frame's own schemes
  };

  Impl(Frame& owner_frame, Config cfg)
      : owner(owner_frame), config(std::move(cfg)), alive(std::make_shared<Impl*>(this)) {}

  ~Impl() {
    *alive = nullptr;
    pool.shutdown();
  }

  std::expected<void, FrameError> run();
  void build_window();
  void teardown();

  void serve(WebKitURISchemeRequest* request, const SchemeBinding& binding);
  void serve_asset(WebKitURISchemeRequest* request);
  void serve_call(WebKitURISchemeRequest* request);
  void serve_custom(WebKitURISchemeRequest* request, const SchemeBinding& binding);
  void dispatch(const CommandCall& call, Responder& responder);
  bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void open_external(std::string_view uri);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer binding);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static void on_window_destroyed(GtkWidget*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

  Frame& owner;
  Config config;
  std::map<std::string, SchemeHandler, std::less<>> schemes;
  std::map<std::string, FrameCommand, std::less<>> frame_commands;
  CommandHandler command_handler;
  SetupHook setup_hook;
  WorkerPool pool;
  std::shared_ptr<MainThread> main = std::make_shared<MainThread>();
  // Lets work posted to the window thread notice that the frame is gone (read and cleared there only).
  std::shared_ptr<Impl*> alive;
  bool ran = false;

  // Window thread only.
  std::vector<std::unique_ptr<SchemeBinding>> bindings;
  WebKitWebContext* context = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<DownloadSaver> downloads;
  GMainLoop* loop = nullptr;
};

// ---- Frame ----------------------------------------------------------------------------------------------

Frame::Frame(Config config) : impl_(std::make_unique<Impl>(*this, std::move(config))) {}

// Workers may still hold the frame (spawn, run_on_main): they are stopped while it is whole.
Frame::~Frame() { impl_->pool.shutdown(); }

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

void Frame::set_command_handler(CommandHandler handler) { impl_->command_handler = std::move(handler); }

void Frame::set_setup_hook(SetupHook hook) { impl_->setup_hook = std::move(hook); }

void Frame::spawn(Task task) { impl_->pool.submit(std::move(task)); }

void Frame::run_on_main(Task fn) { impl_->main->run_or_post(std::move(fn)); }

void Frame::dispatch_page_event(std::string event, std::string json_detail) {
  impl_->main->run_or_post([alive = impl_->alive, event = std::move(event), detail = std::move(json_detail)] {
    Impl* impl = *alive;
    if (!impl || !impl->view) return;
    const char* uri = webkit_web_view_get_uri(impl->view);
    if (!uri || origin_of(uri) != kAppOrigin) return;
    // Both texts reach the page as string literals, so neither can carry script of its own.
    const std::string script = cat("window.dispatchEvent(new CustomEvent(", json_string(event),
                                   ", {detail: JSON.parse(", json_string(detail), ")}));");
    webkit_web_view_evaluate_javascript(impl->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  });
}

void Frame::close() {
  impl_->main->run_or_post([alive = impl_->alive] {
    if (Impl* impl = *alive; impl && impl->window) gtk_widget_destroy(impl->window);
  });
}

std::expected<void, FrameError> Frame::run() { return impl_->run(); }

const Config& Frame::config() const { return impl_->config; }

// ---- start and stop -------------------------------------------------------------------------------------

std::expected<void, FrameError> Frame::Impl::run() {
  if (ran) return std::unexpected(FrameError{"the frame has already run"});
  ran = true;
  if (!config.assets) return std::unexpected(FrameError{"the frame needs an asset loader"});
  if (config.window.start_page.empty()) return std::unexpected(FrameError{"the frame needs a start page"});
  main->bind_to_current_thread();
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(FrameError{"cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)"});
  }

  build_window();

  if (setup_hook) {
    std::expected<void, std::string> setup = std::unexpected("setup failed");
    try {
      setup = setup_hook(owner);
    } catch (...) {
      setup = std::unexpected(describe(std::current_exception()));
    }
    if (!setup) {
      teardown();
      return std::unexpected(FrameError{cat("setup failed: ", setup.error())});
    }
  }

  // Only now: no page, hence no call, exists before the setup hook has returned.
  // (The hook may have closed the window already.)
  if (window) {
    const std::string start = cat(kAppOrigin, "/", config.window.start_page);
    webkit_web_view_load_uri(view, start.c_str());
    loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    g_main_loop_unref(std::exchange(loop, nullptr));
  }
  teardown();
  return {};
}

void Frame::Impl::build_window() {
  context = webkit_web_context_new();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);

  bindings.push_back(std::make_unique<SchemeBinding>(SchemeBinding{this, "app", {}}));
  bindings.push_back(std::make_unique<SchemeBinding>(SchemeBinding{this, "ipc", {}}));
  for (const auto& [name, handler] : schemes) {
    bindings.push_back(std::make_unique<SchemeBinding>(SchemeBinding{this, name, handler}));
  }
  for (const auto& binding : bindings) {
    webkit_security_manager_register_uri_scheme_as_secure(security, binding->scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, binding->scheme.c_str());
    webkit_web_context_register_uri_scheme(context, binding->scheme.c_str(), on_scheme_request, binding.get(), nullptr);
  }

  downloads = std::make_unique<DownloadSaver>(context, config.download_folder);
  if (config.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  // The automation flag can only be given at construction.
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation",
                                      config.automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, config.console_to_stdout ? TRUE : FALSE);
  downloads->set_view(view);
  if (config.camera) {
    webkit_settings_set_enable_media_stream(settings, TRUE);
    if (config.automation) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  }
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // A page may ask to close its window (window.close()); only the automation driver may actually close it,
  // the program gives the page no way to end it.
  if (config.automation) g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, config.window.label.c_str());
  gtk_window_set_role(GTK_WINDOW(window), config.window.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), config.window.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.window.width, config.window.height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), this);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

void Frame::Impl::teardown() {
  if (window) gtk_widget_destroy(window);  // on_window_destroyed clears window and view
  downloads.reset();
  if (context) {
    g_signal_handlers_disconnect_by_data(context, this);
    g_object_unref(std::exchange(context, nullptr));
  }
}

void Frame::Impl::on_window_destroyed(GtkWidget*, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  impl->window = nullptr;
  impl->view = nullptr;
  if (impl->downloads) impl->downloads->set_view(nullptr);
  if (impl->loop) g_main_loop_quit(impl->loop);
}

gboolean Frame::Impl::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self) {
  const auto* impl = static_cast<const Impl*>(self);
  bool allow = false;
  if (impl->config.camera && WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    allow = webkit_user_media_permission_is_for_video_device(media) && !webkit_user_media_permission_is_for_audio_device(media);
  }
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void Frame::Impl::on_view_close(WebKitWebView*, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  if (impl->window) gtk_widget_destroy(impl->window);
}

void Frame::Impl::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  std::fprintf(stderr, "[frame] the page's web process ended (%s)\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash");
}

// ---- automation -----------------------------------------------------------------------------------------

void Frame::Impl::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, impl->config.window.title.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

// The driver gets the one real window, never a new one.
WebKitWebView* Frame::Impl::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<Impl*>(self)->view;
}

// ---- navigation -----------------------------------------------------------------------------------------

gboolean Frame::Impl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer self) {
  return static_cast<Impl*>(self)->decide_policy(decision, type) ? TRUE : FALSE;
}

bool Frame::Impl::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return false;  // WebKit's default: show, or download
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  const bool clicked =
      new_window || webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;

  switch (judge_navigation(uri ? uri : "", clicked)) {
    case Navigation::allow:
      // One window: a request for another one is never granted.
      if (new_window) {
        webkit_policy_decision_ignore(decision);
      } else {
        webkit_policy_decision_use(decision);
      }
      return true;
    case Navigation::open_external:
      open_external(uri);
      webkit_policy_decision_ignore(decision);
      return true;
    case Navigation::refuse:
      webkit_policy_decision_ignore(decision);
      return true;
  }
  return false;
}

void Frame::Impl::open_external(std::string_view uri) {
  if (!config.open_external) return;
  try {
    config.open_external(uri);
  } catch (...) {
    std::fprintf(stderr, "[frame] opening a link failed: %s\n", describe(std::current_exception()).c_str());
  }
}

// ---- schemes --------------------------------------------------------------------------------------------

void Frame::Impl::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* binding = static_cast<const SchemeBinding*>(data);
  binding->impl->serve(request, *binding);
}

void Frame::Impl::serve(WebKitURISchemeRequest* request, const SchemeBinding& binding) {
  if (binding.scheme == "app") {
    serve_asset(request);
  } else if (binding.scheme == "ipc") {
    serve_call(request);
  } else {
    serve_custom(request, binding);
  }
}

void Frame::Impl::serve_asset(WebKitURISchemeRequest* request) {
  PendingRequest pending(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<Asset> asset;
  if (const auto origin = origin_of(uri ? uri : ""); origin && *origin == kAppOrigin) {
    if (const auto path = asset_path(uri_path(uri), config.window.start_page)) {
      try {
        asset = config.assets(*path);
      } catch (...) {
        std::fprintf(stderr, "[frame] asset %s: %s\n", path->c_str(), describe(std::current_exception()).c_str());
      }
    }
  }
  if (asset && (asset->reader || !asset->program_bytes.empty())) {
    OpenedFile body = asset->reader ? reader_stream(std::move(asset->reader), asset->reader_size)
                                    : program_bytes_stream(asset->program_bytes);
    asset->bytes.clear();
    HttpResponse head = asset_response(std::move(asset), config.content_security_policy);
    pending.finish_stream(head.status, head.content_type, head.headers, body);
    return;
  }
  pending.finish(asset_response(std::move(asset), config.content_security_policy));
}

void Frame::Impl::serve_call(WebKitURISchemeRequest* request) {
  auto pending = std::make_shared<PendingRequest>(request);
  const Headers headers = request_headers(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string_view method_text = method ? method : "GET";
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;

  const Caller caller{webkit_uri_scheme_request_get_web_view(request) == view && view != nullptr, page ? page : "",
                      find_header(headers, "Origin")};
  if (auto allowed = check_caller(caller); !allowed) {
    Reply refused = Reply::rejection(allowed.error());
    refused.status = 403;
    pending->finish(call_response(std::move(refused)));
    return;
  }
  if (method_text == "OPTIONS") {
    pending->finish(preflight_response());
    return;
  }
  auto body = read_request_body(request, config.max_call_body_bytes);
  if (!body) {
    Reply refused = Reply::rejection(body.error());
    refused.status = 413;
    pending->finish(call_response(std::move(refused)));
    return;
  }
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto call = parse_call({method_text, uri ? uri : "", find_header(headers, "Content-Type"), *body},
                         config.check_json_bodies);
  body->clear();
  if (!call) {
    pending->finish(call_response(std::move(call.error())));
    return;
  }

  Responder responder(call->name, [main = main, pending](Reply reply) {
    main->run_or_post([pending, reply = std::move(reply)]() mutable { pending->finish(call_response(std::move(reply))); });
  });
  dispatch(*call, responder);
}

void Frame::Impl::dispatch(const CommandCall& call, Responder& responder) {
  try {
    if (const auto it = frame_commands.find(call.name); it != frame_commands.end()) {
      it->second(call, std::move(responder));
      return;
    }
    const bool known = command_handler && command_handler(call, responder);
    if (!known && responder.pending()) responder.reject(cat("Command ", call.name, " not found"));
  } catch (...) {
    responder.reject(cat("command `", call.name, "` failed: ", describe(std::current_exception())));
  }
}

void Frame::Impl::serve_custom(WebKitURISchemeRequest* request, const SchemeBinding& binding) {
  auto pending = std::make_shared<PendingRequest>(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SchemeRequest scheme_request{uri ? uri : "", uri_path(uri ? uri : ""), method ? method : "GET",
                               request_headers(request)};

  // Requests from our pages and their workers only; a request may come without a view (a worker's).
  WebKitWebView* from = webkit_uri_scheme_request_get_web_view(request);
  const auto origin = scheme_request.header("Origin");
  if ((from && from != view) || (origin && *origin != kAppOrigin)) {
    pending->finish({403, "text/plain; charset=utf-8", scheme_headers({}), {}});
    return;
  }

  SchemeResponder responder([main = main, pending](SchemeResponse response) {
    Headers headers = scheme_headers(std::move(response.headers));
    if (auto* path = std::get_if<std::filesystem::path>(&response.body)) {
      // Opened on the answering thread; WebKit then reads it without holding the window thread.
      auto file = open_file_stream(*path);
      if (!file) {
        main->run_or_post([pending, headers = std::move(headers)]() mutable {
          pending->finish({404, "text/plain; charset=utf-8", std::move(headers), {}});
        });
        return;
      }
      main->run_or_post([pending, file = *file, status = response.status, type = std::move(response.content_type),
                         headers = std::move(headers)] { pending->finish_stream(status, type, headers, file); });
      return;
    }
    main->run_or_post([pending, response = std::move(response), headers = std::move(headers)]() mutable {
      auto& bytes = std::get<std::vector<std::uint8_t>>(response.body);
      pending->finish({response.status, std::move(response.content_type), std::move(headers), std::move(bytes)});
    });
  });
  try {
    binding.handler(scheme_request, std::move(responder));
  } catch (...) {
    std::fprintf(stderr, "[frame] scheme %s: %s\n", binding.scheme.c_str(), describe(std::current_exception()).c_str());
  }
}

}  // namespace vtn::frame
