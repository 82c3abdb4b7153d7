#pragma once
// A circle drawn in the air around something: on the whiteboard its page
// explains that part of the board; elsewhere the area is marked and the
// panel asks what it is.

#include <functional>

#include "util/result.hpp"

namespace mentovo {

class Core;
class DesktopWindows;

inline constexpr const char* kCircleQuestion =
    "What is this? Explain the part I circled on my screen.";

// Two opposite corners of the circle's box as fractions of the primary
// monitor. True when the box went to the whiteboard, false when the panel
// (brought up by show_panel) was asked about it. Fails with "Bad circle."
// for a corner that is not a finite number, "No screen" without a monitor.
Result<bool> hand_circle(Core& core, DesktopWindows* desktop, double x0, double y0, double x1,
                         double y1, const std::function<void()>& show_panel);

}  // namespace mentovo
