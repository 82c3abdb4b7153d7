#pragma once
// Shrinking a screenshot with a triangle filter whose support widens with
// the reduction, so every source pixel counts.

#include <cstdint>

#include "platform/screen_capture.hpp"

namespace mentovo {

// The image resized to exactly width x height (both at least 1) into out,
// whose buffer is reused; the pixel order is kept.
void scale_image(const ScreenImage& source, std::uint32_t width, std::uint32_t height,
                 ScreenImage& out);

}  // namespace mentovo
