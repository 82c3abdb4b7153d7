#pragma once
// Monitors and pixels of the screen.

#include <cstdint>
#include <vector>

#include "util/result.hpp"

namespace mentovo {

// A monitor's rectangle in screen pixels of the virtual desktop.
struct MonitorRect {
  std::int32_t x = 0, y = 0;
  std::uint32_t w = 0, h = 0;
  bool operator==(const MonitorRect&) const = default;
};

// Byte order of the four bytes of a pixel; the fourth is never read.
enum class PixelOrder { rgbx, bgrx };

// Rows of four-byte pixels, packed without padding. The buffer may be
// longer than width x height x 4 when it is reused for a smaller picture.
struct ScreenImage {
  std::uint32_t width = 0, height = 0;
  PixelOrder order = PixelOrder::rgbx;
  std::vector<std::uint8_t> pixels;
};

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // Fails with the service's own text.
  virtual Result<std::vector<MonitorRect>> monitors() = 0;
  // A region given in the monitor's own pixels, written into a buffer the
  // caller keeps for the next shot. Fails with the service's own text, for
  // example when the region leaves the screen.
  virtual Result<Unit> capture(const MonitorRect& monitor, std::uint32_t x, std::uint32_t y,
                               std::uint32_t w, std::uint32_t h, ScreenImage& into) = 0;
};

}  // namespace mentovo
