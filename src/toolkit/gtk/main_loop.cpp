#include "toolkit/gtk/main_loop.h"

#include <glib.h>

#include <exception>
#include <memory>

#include "toolkit/gtk/state.h"

namespace toolkit::gtk {
namespace {

gboolean run_work(gpointer data) {
  try {
    (*static_cast<std::function<void()>*>(data))();
  } catch (const std::exception& error) {
    die(error.what());
  }
  return G_SOURCE_REMOVE;
}

void free_work(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void on_main_loop(std::function<void()> work) {
  if (g_main_context_is_owner(g_main_context_default())) return work();
  auto queued = std::make_unique<std::function<void()>>(std::move(work));
  g_idle_add_full(G_PRIORITY_DEFAULT, run_work, queued.release(), free_work);
}

}  // namespace toolkit::gtk
