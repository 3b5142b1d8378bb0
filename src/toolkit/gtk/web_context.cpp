// The web context shared by every window: where the web view keeps its data, the scheme of the
// local origin, no downloads, and automation for WebKitWebDriver when the program allows it.
#include "toolkit/gtk/state.h"
#include "toolkit/navigation.h"

namespace toolkit::gtk {
namespace {

bool is_safe_folder_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool any_incognito(const Config& config) {
  for (const auto& window : config.windows) {
    if (window.incognito) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> create_web_context(App::State& state) {
  const std::string& identifier = state.config.identifier;
  if (!is_safe_folder_name(identifier)) {
    return "the application identifier \"" + identifier + "\" cannot name a data folder";
  }
  if (any_incognito(state.config)) {
    state.data_manager.reset(webkit_website_data_manager_new_ephemeral());
  } else {
    GCharPtr data(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
    GCharPtr cache(g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr));
    state.data_manager.reset(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.get(),
                     "base-cache-directory", cache.get(), nullptr)));
  }
  state.context.reset(webkit_web_context_new_with_website_data_manager(state.data_manager.get()));
  std::string scheme(kLocalOriginScheme);
  webkit_web_context_register_uri_scheme(state.context.get(), scheme.c_str(), serve_page_request,
                                         &state, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(state.context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  refuse_downloads(state.context.get());
  if (state.automation) allow_automation(state);
  return std::nullopt;
}

}  // namespace toolkit::gtk
