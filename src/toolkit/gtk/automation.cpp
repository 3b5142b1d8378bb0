// WebKitWebDriver automation, compiled into every program but allowed only in one built for it.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "toolkit/build_kind.h"
#include "toolkit/gtk/state.h"

namespace toolkit::gtk {
namespace {

// A WebKitWebDriver session starts the program with "--automation" among the browser arguments
// it is given, and WEBKIT_INSPECTOR_SERVER naming the endpoint it connects to.
bool automation_requested() {
  const char* endpoint = std::getenv("WEBKIT_INSPECTOR_SERVER");
  if (endpoint && *endpoint) return true;
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    if (all.compare(start, end - start, "--automation") == 0) return true;
    start = end + 1;
  }
  return false;
}

WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer data) {
  auto& state = *static_cast<App::State*>(data);
  for (const auto& window : state.windows) {
    if (window->view && window->label == "main") return window->view;
  }
  for (const auto& window : state.windows) {
    if (window->view) return window->view;
  }
  return nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& state = *static_cast<App::State*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, state.config.product_name.c_str());
  const SemVer& version = state.config.version;
  webkit_application_info_set_version(info, static_cast<guint64>(version.major),
                                      static_cast<guint64>(version.minor),
                                      static_cast<guint64>(version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), data);
}

}  // namespace

bool take_automation_request() {
  if (kBuildKind.automation) return automation_requested();
  // The web context starts an inspector server on the address these name, whatever the program
  // allows; runs before any other thread of the toolkit reads the environment.
  unsetenv("WEBKIT_INSPECTOR_SERVER");
  unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  return false;
}

void allow_automation(App::State& state) {
  webkit_web_context_set_automation_allowed(state.context.get(), TRUE);
  g_signal_connect(state.context.get(), "automation-started", G_CALLBACK(on_automation_started),
                   &state);
}

}  // namespace toolkit::gtk
