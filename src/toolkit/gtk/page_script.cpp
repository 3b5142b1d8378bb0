// The page script with this window's values filled in, and the accessors of native.h.
#include <nlohmann/json.hpp>

#include "toolkit/gtk/native.h"
#include "toolkit/gtk/page_bridge_source.h"
#include "toolkit/gtk/state.h"

namespace toolkit::gtk {

std::string page_script_for(const std::string& label, const std::string& key,
                            const LocalOrigins& origins) {
  static constexpr std::string_view kPlaceholder = "__SPARVEL_TOOLKIT_INIT__";
  std::string source(kPageBridgeSource);
  nlohmann::json init = {{"label", label}, {"key", key}, {"origins", origins.list()}};
  std::size_t at = source.rfind(kPlaceholder);
  if (at != std::string::npos) {
    source.replace(at, kPlaceholder.size(),
                   init.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
  }
  return source;
}

GtkWindow* native_window(const Window& window) {
  return window.impl() ? window.impl()->window : nullptr;
}

WebKitWebView* native_web_view(const Window& window) {
  return window.impl() ? window.impl()->view : nullptr;
}

GtkWidget* native_menu_bar(const Window& window) {
  return window.impl() ? window.impl()->menu_bar : nullptr;
}

}  // namespace toolkit::gtk
