// The window shows only pages of the local origins: every navigation the web view asks about,
// whatever started it, is decided by the portable rule; a refused one opens nothing anywhere.
// The main frame's loads tell the window's document gate which document is showing; a document
// that replaces one that had shown ends that page.
#include <exception>

#include "toolkit/build_kind.h"
#include "toolkit/gtk/state.h"
#include "toolkit/navigation.h"

namespace toolkit::gtk {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const auto& window = *static_cast<Window::Impl*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  NavigationTarget target = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                                ? NavigationTarget::new_window
                                : NavigationTarget::this_window;
  if (allows_navigation(window.app->origins, uri ? uri : "", target)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& window = *static_cast<Window::Impl*>(data);
  if (event == WEBKIT_LOAD_STARTED) window.documents.loading();
  if (event != WEBKIT_LOAD_COMMITTED) return;
  window.listeners.clear();
  // The window's first document, or the first after its web process ended, replaces no page.
  bool replaces = window.documents.showing();
  const char* uri = webkit_web_view_get_uri(view);
  window.documents.committed(window.app->origins.contains(uri ? uri : ""));
  page_shown(window.revival, RevivalClock::now());
  if (!replaces) return;
  try {
    end_page(window);
  } catch (const std::exception& error) {
    die(error.what());
  }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar*, GError*, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED) {
    static_cast<Window::Impl*>(data)->documents.load_failed();
  }
  return FALSE;
}

}  // namespace

std::string start_address(const App::State& state, const std::string& url) {
  if (url.find("://") != std::string::npos) return url;
  std::string path = url;
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  const auto& dev_server = state.config.dev_url;
  if (kBuildKind.development && dev_server) {
    std::string base = dev_server->to_string();
    return base + (base.ends_with('/') ? "" : "/") + path;
  }
  return std::string(kLocalOrigin) + "/" + path;
}

void guard_navigation(Window::Impl& window) {
  g_signal_connect(window.view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.view, "load-changed", G_CALLBACK(on_load_changed), &window);
  g_signal_connect(window.view, "load-failed", G_CALLBACK(on_load_failed), &window);
}

}  // namespace toolkit::gtk
