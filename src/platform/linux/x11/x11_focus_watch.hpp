#pragma once
// Hears, from X events, what changes the window the user works in: the
// window manager naming another active window, the keyboard focus moving
// without one, and the active window's title, state or frame changing.
// Nothing is asked of the server while nothing changes.

#include <X11/Xlib.h>

namespace mentovo::x11 {

class FocusWatch {
 public:
  // Selects the events on the root window and the active window of the
  // display, which the caller reads and passes to `heard`.
  explicit FocusWatch(Display* display);
  FocusWatch(const FocusWatch&) = delete;
  FocusWatch& operator=(const FocusWatch&) = delete;

  // True when the event tells of such a change; a new active window is
  // followed from then on.
  bool heard(const XEvent& event);

 private:
  void follow_active();

  Display* display_;
  Window root_;
  Atom active_, net_name_, wm_name_, net_state_, wm_state_, frame_extents_;
  Window followed_ = None;
};

}  // namespace mentovo::x11
