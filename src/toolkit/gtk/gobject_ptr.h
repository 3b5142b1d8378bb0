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

struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GVariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// A source attached to the main context, removed when this goes out of scope or is reset first.
class GSourceId {
 public:
  GSourceId() = default;
  GSourceId(const GSourceId&) = delete;
  GSourceId& operator=(const GSourceId&) = delete;
  ~GSourceId() { reset(); }

  void reset(guint id = 0) {
    if (id_) g_source_remove(id_);
    id_ = id;
  }
  // The source has removed itself (its callback answered G_SOURCE_REMOVE).
  void forget() { id_ = 0; }
  explicit operator bool() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

}  // namespace toolkit::gtk
