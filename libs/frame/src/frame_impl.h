// The frame's inside, shared by the files that each do one of its jobs: frame.cpp (the public methods,
// start and stop), frame_window.cpp (the window, the view and their signals), frame_navigation.cpp (where
// the view may go), frame_automation.cpp (the driver's session) and frame_schemes.cpp (app://, ipc:// and
// the added schemes).
#pragma once

#include <exception>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "crash_reload.h"
#include "downloads.h"
#include "frame/frame.h"
#include "main_thread.h"
#include "worker_pool.h"

namespace vtn::frame {

// The text of a handler's exception, for a log line or a rejection.
std::string describe(const std::exception_ptr& failure);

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
  void dispatch(CommandCall& call, Responder& responder);
  bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void open_external(std::string_view uri);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer binding);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static void on_window_destroyed(GtkWidget*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_web_process_terminated(WebKitWebView* ended, WebKitWebProcessTerminationReason reason, gpointer self);
  void load_start_page();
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
  CrashReloadPolicy crash_reloads;
};

}  // namespace vtn::frame
