// Nothing the web view would download is ever written: a download is cancelled as soon as it
// starts, whatever started it (a link's download attribute, a response the view cannot show, the
// context menu), and should it still ask where to go, it is given nowhere.
#include "toolkit/gtk/state.h"

namespace toolkit::gtk {
namespace {

// Handled without a destination: the download waits for one that never comes, cancelled.
gboolean on_decide_destination(WebKitDownload* download, gchar*, gpointer) {
  webkit_download_cancel(download);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  webkit_download_cancel(download);
}

}  // namespace

void refuse_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace toolkit::gtk
