// The automation driver's session: it is told the program's name and is handed the one window.
#include <webkit2/webkit2.h>

#include "frame_impl.h"

namespace vtn::frame {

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

}  // namespace vtn::frame
