#pragma once

#include <cstdint>
#include <string>

namespace mentovo {

// A screenshot of one window. The picture point (px, py) is the screen point
// (x + px / scale, y + py / scale).
struct WindowShot {
  std::string jpeg;  // base64, standard alphabet, padded
  double x = 0, y = 0;
  double scale = 1;  // shot pixels per screen pixel, at most 1
  std::uint32_t width = 0, height = 0;
};

}  // namespace mentovo
