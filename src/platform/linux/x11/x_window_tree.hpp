#pragma once
// Climbing the X window tree.

#include <X11/Xlib.h>

#include <optional>

namespace mentovo::x11 {

// The child of the root that holds the window (its frame when a window
// manager reparented it); none when the window is gone. Errors are the
// caller's to trap.
std::optional<Window> top_level_of(Display* display, Window window);

}  // namespace mentovo::x11
