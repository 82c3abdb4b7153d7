/*
 * Answers a web view's file requests with a GTK dialog that does not block the program. The
 * request handler builds and shows the dialog, which holds a reference to the request until it is
 * destroyed. Mapping the dialog fits it to its monitor's work area; its response passes the chosen
 * names to WebKit or cancels, then destroys the dialog.
 */
#include "platform/linux/gtk/file_chooser.hpp"

#include <algorithm>
#include <vector>

#include "platform/linux/c_callback.hpp"

namespace mentovo {
namespace {

// The key under which the dialog keeps its request.
constexpr const char* kRequest = "mentovo-file-request";

// The monitor under the parent window, else the primary one, else the first. A display may have no
// primary monitor, and the result can be null.
GdkMonitor* monitor_of(GtkWindow* dialog) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(dialog));
  GtkWindow* parent = gtk_window_get_transient_for(dialog);
  GdkWindow* under = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
  if (under) return gdk_display_get_monitor_at_window(display, under);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  return primary ? primary : gdk_display_get_monitor(display, 0);
}

// Once shown: GTK sizes the dialog as it maps, from the size it remembered
// or one worked out from the font, either of which may exceed this screen.
void fit_work_area(GtkWidget* widget, gpointer) {
  auto* dialog = GTK_WINDOW(widget);
  GdkMonitor* monitor = monitor_of(dialog);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(dialog, &width, &height);
  // In a work area of 1920 by 1040 the limits are 1536 and 832. A smaller dialog keeps its size.
  width = std::clamp(width, 1, area.width * 4 / 5);
  height = std::clamp(height, 1, area.height * 4 / 5);
  gtk_window_resize(dialog, width, height);
  gtk_window_move(dialog, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

// Closing the dialog arrives here as a response too, and like Cancel it is not an accept, so the
// request is cancelled.
void on_response(GtkDialog* dialog, gint response, gpointer) {
  auto* request =
      static_cast<WebKitFileChooserRequest*>(g_object_get_data(G_OBJECT(dialog), kRequest));
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    // Borrows the strings that names owns, so names is freed only after the call that reads them.
    // The null marks the list's end.
    std::vector<const gchar*> list;
    for (GSList* n = names; n != nullptr; n = n->next) list.push_back(static_cast<gchar*>(n->data));
    list.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, list.data());
    g_slist_free_full(names, g_free);
  } else {
    webkit_file_chooser_request_cancel(request);
  }
  // Drops the request too; one never answered is cancelled by WebKit.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // For a view outside any window, GTK returns the topmost widget it finds, which need not be a
  // window.
  GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
  const bool many = webkit_file_chooser_request_get_select_multiple(request) != FALSE;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      many ? "Select Files" : "Select File", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), many ? TRUE : FALSE);
  // Null when the page sets no limit on the types.
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(dialog), filter);
  }
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // Above the board and the panel, which stay above other windows and
  // would hide its buttons.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  // The request must outlive this handler, which returns while the dialog is still open. The
  // dialog's destruction gives the reference back.
  g_object_set_data_full(G_OBJECT(dialog), kRequest, g_object_ref(request), g_object_unref);
  g_signal_connect_after(dialog, "map", G_CALLBACK(guarded<fit_work_area>), nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(guarded<on_response>), nullptr);
  gtk_widget_show(dialog);
  // Tells WebKit that the request is handled, so its own dialog stays away.
  return TRUE;
}

}  // namespace

void pick_files_on_screen(WebKitWebView* view) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(guarded<on_run_file_chooser>), nullptr);
}

}  // namespace mentovo
