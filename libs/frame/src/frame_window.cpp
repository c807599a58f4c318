// The window and its web view: how they are built, and what their signals do (closing, the web process
// ending, the page asking for a device).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "downloads.h"
#include "frame_impl.h"
#include "text.h"

namespace vtn::frame {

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
  // The page is a form tool drawn on 2D canvases: composited in software, its web process never loads the GL
  // stack (on machines without a GPU driver, a whole compiler for the software one), which at rest was about half
  // of that process. Under automation too, so that journeys drive the window the way people meet it.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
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

void Frame::Impl::on_web_process_terminated(WebKitWebView* ended, WebKitWebProcessTerminationReason reason,
                                            gpointer self) {
  // Ended on purpose (the window closing, the view being disposed): nothing to bring back.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  std::fprintf(stderr, "[frame] the page's web process ended (%s)\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash");
  auto* impl = static_cast<Impl*>(self);
  if (!impl->window || impl->view != ended) return;  // the window is going

  // The page starts again from its start-up; the program behind it keeps its own state.
  switch (impl->crash_reloads.on_crash(CrashReloadPolicy::Clock::now())) {
    case CrashReloadPolicy::Decision::reload:
      std::fprintf(stderr, "[frame] loading the page again\n");
      // From the main loop rather than inside WebKit's own signal.
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            if (Impl* alive = **static_cast<std::shared_ptr<Impl*>*>(data); alive && alive->view) {
              alive->load_start_page();
            }
            return G_SOURCE_REMOVE;
          },
          new std::shared_ptr<Impl*>(impl->alive),
          [](gpointer data) { delete static_cast<std::shared_ptr<Impl*>*>(data); });
      break;
    case CrashReloadPolicy::Decision::give_up:
      std::fprintf(stderr,
                   "[frame] the page's web process ended %zu times within %lld s: not loading the page again\n",
                   impl->crash_reloads.max_reloads() + 1,
                   static_cast<long long>(
                       std::chrono::duration_cast<std::chrono::seconds>(impl->crash_reloads.window()).count()));
      break;
    case CrashReloadPolicy::Decision::stay_down:
      break;
  }
}

void Frame::Impl::load_start_page() {
  const std::string start = cat(kAppOrigin, "/", config.window.start_page);
  webkit_web_view_load_uri(view, start.c_str());
}

}  // namespace vtn::frame
