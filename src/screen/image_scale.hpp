#pragma once
// Shrinking a screenshot with a triangle filter whose support widens with
// the reduction, so every source pixel counts.

#include <cstdint>

#include "platform/screen_capture.hpp"

namespace mentovo {

// The image resized to exactly width x height (both at least 1); the pixel
// order is kept.
ScreenImage scale_image(const ScreenImage& source, std::uint32_t width, std::uint32_t height);

}  // namespace mentovo
