#pragma once
// Where a hand's point and a circled box land on the primary monitor. The
// pages give fractions of the monitor: 0 the left or top edge, 1 the right
// or bottom one; values outside are held to the edges.

#include <cstdint>
#include <optional>

#include "platform/geometry.hpp"
#include "platform/windows.hpp"

namespace mentovo {

struct PixelPoint {
  std::int32_t x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// The pixel under the hand, the last column and row included but never one
// beyond; none unless both fractions are given and finite.
std::optional<PixelPoint> hand_pixel(const Monitor& monitor, std::optional<double> x,
                                     std::optional<double> y);

// The box between two corners given in any order, over the monitor's full
// width and height, in physical pixels (not rounded).
Rect circled_rect(const Monitor& monitor, double x0, double y0, double x1, double y1);

// The middle of a box, each coordinate cut toward zero.
PixelPoint rect_centre(const Rect& rect);

}  // namespace mentovo
