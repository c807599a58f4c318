// Where the view may go: the app's own pages are followed, clicked web links open outside, the rest is
// refused, and no second window is ever opened.
#include <cstdio>
#include <exception>
#include <string_view>

#include <webkit2/webkit2.h>

#include "frame_impl.h"
#include "origin.h"

namespace vtn::frame {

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

}  // namespace vtn::frame
