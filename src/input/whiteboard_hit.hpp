#pragma once
// Whether a screen point lies on the whiteboard (the studio window) and
// where, so that hand gestures over it go to its page instead of the desktop.

#include <cstdint>
#include <optional>
#include <string>

#include "input/hand_geometry.hpp"

namespace mentovo {

class DesktopWindows;
class Windows;

inline constexpr const char* kStudioWindow = "studio";
inline constexpr const char* kWhiteboardTitle = "Mentovo Whiteboard";

struct OwnWindowHit {
  std::string title;
  PixelPoint client;  // the point in the window's client coordinates
};

// The window under the point when it is one of ours; none for another
// program's window or nothing.
std::optional<OwnWindowHit> own_window_at_point(DesktopWindows& desktop, PixelPoint at);

// The point in the whiteboard's client coordinates when the whiteboard is
// the window under it; none without a desktop to ask.
std::optional<PixelPoint> whiteboard_point(DesktopWindows* desktop, PixelPoint at);

// Physical pixels per CSS pixel of the studio page: the studio window's own
// scale, else the monitor's.
double studio_scale(const Windows& windows, const Monitor& monitor);

}  // namespace mentovo
