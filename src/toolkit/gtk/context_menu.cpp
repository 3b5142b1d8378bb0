// The web view's own context menu without its navigation items: the window never goes back,
// forward or anywhere else by itself. What remains is shown as the web view builds it.
#include "toolkit/gtk/state.h"

namespace toolkit::gtk {
namespace {

bool is_navigation(WebKitContextMenuAction action) {
  return action == WEBKIT_CONTEXT_MENU_ACTION_GO_BACK ||
         action == WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD ||
         action == WEBKIT_CONTEXT_MENU_ACTION_STOP || action == WEBKIT_CONTEXT_MENU_ACTION_RELOAD;
}

// A separator left first, last or next to another one once the navigation items have gone.
bool is_stray_separator(WebKitContextMenu* menu, guint position) {
  auto separator = [menu](guint at) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, at);
    return item && webkit_context_menu_item_is_separator(item);
  };
  guint count = webkit_context_menu_get_n_items(menu);
  return separator(position) && (position == 0 || position + 1 == count || separator(position + 1));
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  for (guint at = webkit_context_menu_get_n_items(menu); at-- > 0;) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, at);
    if (is_navigation(webkit_context_menu_item_get_stock_action(item))) {
      webkit_context_menu_remove(menu, item);
    }
  }
  for (guint at = webkit_context_menu_get_n_items(menu); at-- > 0;) {
    if (is_stray_separator(menu, at)) {
      webkit_context_menu_remove(menu, webkit_context_menu_get_item_at_position(menu, at));
    }
  }
  // An empty menu would show as an empty box: show none.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

void trim_context_menu(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace toolkit::gtk
