/*
 * Gives a GDK window's X id, or 0 under another backend.
 */
#include "platform/linux/gtk/x_window_id.hpp"

#include <gdk/gdkx.h>

namespace mentovo {

unsigned long x_window_id(GdkWindow* window) {
  return GDK_IS_X11_WINDOW(window) ? gdk_x11_window_get_xid(window) : 0;
}

}  // namespace mentovo
