/*
 * Converts fractions of a monitor into pixels. A point is scaled by size minus one because it
 * names a pixel, whereas a box uses the full size because it describes an extent.
 */
#include "input/hand_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "util/saturate.hpp"

namespace mentovo {
namespace {

// clamp does not catch NaN, so values must be tested for finiteness before they get here.
double fraction(double v) { return std::clamp(v, 0.0, 1.0); }

// The rounded offset is held to 32 bits before the monitor's corner is added.
std::int32_t along(double origin, double size, double v) {
  // On a monitor 1920 wide the last column is 1919: 1.0 gives 1919, and 0.5 gives 959.5, rounded
  // to 960.
  const double last = size > 0 ? size - 1 : 0;
  const std::int64_t offset = saturate_i32(std::round(last * fraction(v)));
  // The sum is made in 64 bits and then saturated, so it cannot overflow.
  return saturate_i32(static_cast<double>(saturate_i32(origin) + offset));
}

}  // namespace

std::optional<PixelPoint> hand_pixel(const Monitor& monitor, std::optional<double> x,
                                     std::optional<double> y) {
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
  return PixelPoint{along(monitor.x, monitor.width, *x), along(monitor.y, monitor.height, *y)};
}

Rect circled_rect(const Monitor& monitor, double x0, double y0, double x1, double y1) {
  // Corners at 0.6 and 0.2 on a monitor 1000 wide starting at 0 give left 200 and width 400, never
  // a negative width.
  const double left = monitor.x + monitor.width * fraction(std::min(x0, x1));
  const double right = monitor.x + monitor.width * fraction(std::max(x0, x1));
  const double top = monitor.y + monitor.height * fraction(std::min(y0, y1));
  const double bottom = monitor.y + monitor.height * fraction(std::max(y0, y1));
  return Rect{left, top, right - left, bottom - top};
}

PixelPoint rect_centre(const Rect& rect) {
  return PixelPoint{saturate_i32(rect.x + rect.w / 2), saturate_i32(rect.y + rect.h / 2)};
}

}  // namespace mentovo
