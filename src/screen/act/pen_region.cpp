#include "screen/act/pen_region.hpp"

#include <cmath>
#include <optional>

#include "core/core.hpp"

namespace mentovo {
namespace {

constexpr double kSmallest = 12;

bool valid_region(double x, double y, double w, double h) {
  bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h);
  return finite && w > kSmallest && h > kSmallest;
}

}  // namespace

void set_pen_region(Core& core, double x, double y, double w, double h) {
  std::optional<Clock::Instant> at;
  if (valid_region(x, y, w, h)) at = core.app.clock->now();
  core.pen_region.replace(PenRegion{at, Rect{x, y, w, h}});
}

}  // namespace mentovo
