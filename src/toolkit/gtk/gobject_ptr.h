// Owning references to GObject instances and GLib values, released when they go out of scope.
#pragma once

#include <glib-object.h>

#include <memory>

namespace toolkit::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

}  // namespace toolkit::gtk
