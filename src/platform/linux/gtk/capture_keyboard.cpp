/*
 * Asks for the keyboard with a fresh server time, and lays a bare X window over one of ours to
 * note clicks. GDK does not know that window, so its presses are picked out of the event stream by
 * window id in catch_press. The filter and the X window live exactly as long as the ClickCatcher.
 */
#include "platform/linux/gtk/capture_keyboard.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace mentovo {
namespace {

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// Core events for a window of ours that GDK does not know: the press is
// noted and goes no further.
GdkFilterReturn catch_press(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* catcher = static_cast<ClickCatcher*>(data);
  const auto* e = static_cast<const XEvent*>(xevent);
  if (e->type != ButtonPress || e->xany.window != catcher->xid()) return GDK_FILTER_CONTINUE;
  catcher->note_click();
  return GDK_FILTER_REMOVE;
}

}  // namespace

void take_keyboard(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // A window not yet realized has no GdkWindow; then, and off X11, there is no server time to ask
  // for.
  guint32 time =
      gdk != nullptr && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME;
  gtk_window_present_with_time(window, time);
}

std::unique_ptr<ClickCatcher> ClickCatcher::over(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk) || !gdk_window_is_viewable(gdk)) return nullptr;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  // GDK counts in scaled units, X in device pixels: at scale 2 a frame 800 wide needs a catcher
  // 1600 wide.
  const int scale = gdk_window_get_scale_factor(gdk);
  if (frame.width <= 0 || frame.height <= 0) return nullptr;
  Display* d = x_display();
  XSetWindowAttributes attributes{};
  // Keeps the window manager from placing, framing or focusing the catcher.
  attributes.override_redirect = True;
  attributes.event_mask = ButtonPressMask;
  Window xid = XCreateWindow(
      d, DefaultRootWindow(d), frame.x * scale, frame.y * scale,
      static_cast<unsigned>(frame.width * scale), static_cast<unsigned>(frame.height * scale), 0,
      CopyFromParent, InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
  std::unique_ptr<ClickCatcher> catcher(new ClickCatcher(xid));
  // A null window lets the filter see the events of all windows. It is in place before the
  // mapping, so no press is missed.
  gdk_window_add_filter(nullptr, catch_press, catcher.get());
  XMapRaised(d, xid);
  return catcher;
}

ClickCatcher::~ClickCatcher() {
  // The filter holds a bare pointer to this object, so it must go with it. The flush sends the
  // destroy request at once instead of leaving it in Xlib's buffer.
  gdk_window_remove_filter(nullptr, catch_press, this);
  XDestroyWindow(x_display(), xid_);
  XFlush(x_display());
}

}  // namespace mentovo
