#include "platform/linux/x11/x11_focus_watch.hpp"

#include <X11/Xatom.h>

#include "platform/linux/x11/x_error_trap.hpp"
#include "platform/linux/x11/x_properties.hpp"

namespace mentovo::x11 {

FocusWatch::FocusWatch(Display* display)
    : display_(display),
      root_(DefaultRootWindow(display)),
      active_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
      net_name_(XInternAtom(display, "_NET_WM_NAME", False)),
      wm_name_(XA_WM_NAME),
      net_state_(XInternAtom(display, "_NET_WM_STATE", False)),
      wm_state_(XInternAtom(display, "WM_STATE", False)),
      frame_extents_(XInternAtom(display, "_NET_FRAME_EXTENTS", False)) {
  // Focus events on the root tell of a move of the focus where no window
  // manager names the active window.
  XSelectInput(display_, root_, PropertyChangeMask | FocusChangeMask);
  follow_active();
}

void FocusWatch::follow_active() {
  auto active = long_property(display_, root_, active_, XA_WINDOW);
  const Window now = active.empty() ? None : static_cast<Window>(active[0]);
  if (now == followed_) return;
  // Either window may be gone already; its error is no news.
  ErrorTrap trap(display_);
  if (followed_ != None) XSelectInput(display_, followed_, NoEventMask);
  if (now != None) XSelectInput(display_, now, PropertyChangeMask | StructureNotifyMask);
  followed_ = now;
  trap.sync();
}

bool FocusWatch::heard(const XEvent& event) {
  switch (event.type) {
    case PropertyNotify: {
      const XPropertyEvent& p = event.xproperty;
      if (p.window == root_) {
        if (p.atom != active_) return false;
        follow_active();
        return true;
      }
      return p.window == followed_ &&
             (p.atom == net_name_ || p.atom == wm_name_ || p.atom == net_state_ ||
              p.atom == wm_state_ || p.atom == frame_extents_);
    }
    case ConfigureNotify:
      return event.xconfigure.window == followed_;
    case DestroyNotify:
    case UnmapNotify:
    case MapNotify:
      return event.xany.window == followed_;
    case FocusIn:
    case FocusOut:
      // Every global hotkey press grabs the keyboard for a moment, which
      // reports the focus leaving and coming back: no change of window.
      return event.xfocus.window == root_ && event.xfocus.mode != NotifyGrab &&
             event.xfocus.mode != NotifyUngrab;
    default:
      return false;
  }
}

}  // namespace mentovo::x11
