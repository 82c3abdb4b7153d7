/*
 * Works out a scale and an offset from one pair of rectangles, the application's frame and its X11
 * window, and applies them to other extents. The frame distance uses the same mapping, so it
 * compares rectangles in physical pixels.
 */
#include "platform/linux/x11/atspi_extents.hpp"

#include <algorithm>
#include <cmath>

namespace mentovo::x11 {
namespace {

constexpr double kMaxScale = 4;

bool window_relative(const AccessibleRect& frame) {
  return std::abs(frame.left) < 1 && std::abs(frame.top) < 1;
}

double scale_for(const AccessibleRect& frame, const Rect& window) {
  const double width = frame.right - frame.left;
  if (width <= 0 || window.w <= 0) return 1;
  const double ratio = window.w / width;
  // The window manager's borders make the ratio a little above the
  // toolkit's whole scale.
  if (ratio < 1.75) return 1;
  // A window 1608 wide around a frame of 800 gives 2.01, hence 2.
  return std::min(kMaxScale, std::round(ratio));
}

}  // namespace

AccessibleRect ExtentsMapping::apply(const AccessibleRect& r) const {
  return {r.left * scale + dx, r.top * scale + dy, r.right * scale + dx, r.bottom * scale + dy};
}

ExtentsMapping mapping_for_frame(const AccessibleRect& frame, const Rect& window) {
  ExtentsMapping m;
  m.scale = scale_for(frame, window);
  // Extents that are already screen positions need the scale alone.
  if (!window_relative(frame)) return m;
  const double w = (frame.right - frame.left) * m.scale;
  const double h = (frame.bottom - frame.top) * m.scale;
  // The side borders are taken as equal and the bottom one as thick as they are; the height left
  // over is the title bar. A frame of 800x600 in a window of 808x634 at 100,100 has a border of 4
  // and a title bar of 30, so it moves to 104,130.
  const double border = std::max(0.0, (window.w - w) / 2);
  m.dx = window.x + border - frame.left * m.scale;
  m.dy = window.y + std::max(0.0, window.h - border - h) - frame.top * m.scale;
  return m;
}

std::optional<double> frame_distance(const AccessibleRect& frame, const Rect& window) {
  if (window_relative(frame)) return std::nullopt;
  const AccessibleRect r = mapping_for_frame(frame, window).apply(frame);
  return std::abs(r.left - window.x) + std::abs(r.top - window.y) +
         std::abs(r.right - window.x - window.w) + std::abs(r.bottom - window.y - window.h);
}

}  // namespace mentovo::x11
