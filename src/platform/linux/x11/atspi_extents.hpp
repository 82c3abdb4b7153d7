#pragma once
// Turning an application's accessibility extents into physical screen
// pixels. GTK 3 at GDK_SCALE=2 reports logical pixels; GTK 4 reports
// positions relative to its window. Both are read off the application's
// frame: its extents against the window's X11 frame rectangle.

#include "platform/accessibility.hpp"
#include "platform/geometry.hpp"

namespace mentovo::x11 {

struct ExtentsMapping {
  double scale = 1;
  double dx = 0, dy = 0;  // added after scaling
  AccessibleRect apply(const AccessibleRect& r) const;
  bool operator==(const ExtentsMapping&) const = default;
};

// The mapping that puts the frame's extents onto the window rectangle:
// the scale is the whole ratio of the widths (1 unless it is about 2 or
// more), and a frame at the origin (window-relative extents) is moved into
// the window, below its title bar when the window manager draws one.
ExtentsMapping mapping_for_frame(const AccessibleRect& frame, const Rect& window);

// How far the frame, once scaled, lies from the window rectangle: the sum
// of the four edge distances. Window-relative frames give none, as they
// cannot tell two windows apart.
std::optional<double> frame_distance(const AccessibleRect& frame, const Rect& window);

}  // namespace mentovo::x11
