// The web view's own context menu without what would take the page elsewhere or write it to disk:
// the window never goes back, forward or anywhere else by itself, opens no other window and
// saves nothing. What remains (copying among it) is shown as the web view builds it.
#include <algorithm>
#include <array>

#include "toolkit/gtk/state.h"

namespace toolkit::gtk {
namespace {

constexpr std::array kTakenOut = {
    WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
    WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
    WEBKIT_CONTEXT_MENU_ACTION_STOP,
    WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
};

bool is_taken_out(WebKitContextMenuAction action) {
  return std::find(kTakenOut.begin(), kTakenOut.end(), action) != kTakenOut.end();
}

// A separator left first, last or next to another one once the items have gone.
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
    if (is_taken_out(webkit_context_menu_item_get_stock_action(item))) {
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
