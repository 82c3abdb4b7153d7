#pragma once
// Owning pointers for GLib values and GObjects, so that every path out of a
// function, early returns included, frees them exactly once.

#include <gio/gio.h>

#include <memory>

namespace mentovo::glib {

struct Free {
  void operator()(GVariant* v) const noexcept { g_variant_unref(v); }
  void operator()(GError* e) const noexcept { g_error_free(e); }
  void operator()(GMainContext* c) const noexcept { g_main_context_unref(c); }
  void operator()(GBytes* b) const noexcept { g_bytes_unref(b); }
  void operator()(char* s) const noexcept { g_free(s); }
};

// GVariant (not floating), GError, GMainContext, GBytes or a g_malloc'd string.
template <typename T>
using Ptr = std::unique_ptr<T, Free>;

struct ObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};

// One reference to a GObject of any class.
template <typename T>
using Object = std::unique_ptr<T, ObjectUnref>;

struct ObjectListFree {
  void operator()(GList* list) const noexcept { g_list_free_full(list, g_object_unref); }
};

// A GList holding one reference to each of its GObjects.
using ObjectList = std::unique_ptr<GList, ObjectListFree>;

}  // namespace mentovo::glib
