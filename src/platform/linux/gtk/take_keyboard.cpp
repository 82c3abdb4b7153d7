/*
 * Presents a window with a fresh X server time, or with GDK_CURRENT_TIME when it is not realized
 * or not on X11.
 */
#include "platform/linux/gtk/take_keyboard.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace mentovo {

void take_keyboard(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  guint32 time = gdk != nullptr && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_get_server_time(gdk)
                                                          : GDK_CURRENT_TIME;
  gtk_window_present_with_time(window, time);
}

}  // namespace mentovo
