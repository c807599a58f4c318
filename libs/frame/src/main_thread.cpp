#include "main_thread.h"

#include <cstdio>
#include <exception>

#include <glib.h>

namespace vtn::frame {
namespace {

struct Posted {
  std::move_only_function<void()> fn;
};

gboolean run_posted(gpointer data) {
  try {
    static_cast<Posted*>(data)->fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[frame] a task on the window thread failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "[frame] a task on the window thread failed\n");
  }
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<Posted*>(data); }

}  // namespace

// Not g_main_context_invoke: when no loop holds the context (before run() or after it), invoke
// acquires it and runs the function right on the calling worker, which would touch WebKit off its thread.
// An attached source always waits for the window thread.
void MainThread::post(std::move_only_function<void()> fn) const {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, new Posted{std::move(fn)}, free_posted);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace vtn::frame
