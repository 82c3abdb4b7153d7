#include "platform/linux/gtk/fresh_backing.hpp"

namespace mentovo {
namespace {

constexpr const char* kUnderWay = "mentovo-paint-afresh";
// Time for the web process to paint once at the shrunk size. Should it not
// have, the store stays; the page asks again after its next change.
constexpr guint kShrunkMs = 80;

// Busy from the shrink until the size is back and, when asked again
// meanwhile, until the repeat is done.
enum Stage { kIdle = 0, kBusy = 1, kAgain = 2 };

Stage stage(GtkWidget* view) {
  return static_cast<Stage>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), kUnderWay)));
}

void set_stage(GtkWidget* view, Stage s) {
  g_object_set_data(G_OBJECT(view), kUnderWay, GINT_TO_POINTER(s));
}

gboolean restore_size(gpointer data);

gboolean shrink(gpointer data) {
  auto* view = static_cast<GtkWidget*>(data);
  set_stage(view, kBusy);
  gtk_widget_set_margin_bottom(view, 1);
  g_timeout_add(kShrunkMs, restore_size, view);  // passes the reference on
  return G_SOURCE_REMOVE;
}

// A request that came while shrunk may have come after the last paint: the
// whole is done once more.
gboolean restore_size(gpointer data) {
  auto* view = static_cast<GtkWidget*>(data);
  gtk_widget_set_margin_bottom(view, 0);
  if (stage(view) == kAgain) {
    set_stage(view, kBusy);
    g_timeout_add(kShrunkMs, shrink, view);
    return G_SOURCE_REMOVE;
  }
  set_stage(view, kIdle);
  g_object_unref(view);
  return G_SOURCE_REMOVE;
}

}  // namespace

void paint_view_afresh(GtkWidget* view) {
  if (view == nullptr) return;
  if (stage(view) == kIdle) {
    shrink(g_object_ref(view));
  } else {
    set_stage(view, kAgain);
  }
}

}  // namespace mentovo
