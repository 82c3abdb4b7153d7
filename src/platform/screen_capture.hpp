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
  // A region in screen pixels as the window shows it in its own picture, the
  // one a compositing manager keeps: windows over it are not in that picture.
  // Fails, writing nothing, where there is no such picture, or where a window
  // not among `left_out` (an open menu, another program) lies over the
  // region: the caller then takes the screen as it shows.
  virtual Result<Unit> capture_window_content(std::uint64_t /*window*/,
                                              const std::vector<std::uint64_t>& /*left_out*/,
                                              std::int64_t /*x*/, std::int64_t /*y*/,
                                              std::uint32_t /*w*/, std::uint32_t /*h*/,
                                              ScreenImage& /*into*/) {
    return fail("no window pictures");
  }
};

}  // namespace mentovo
