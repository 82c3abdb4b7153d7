#include "input/hand_circle.hpp"

#include <cmath>

#include "core/core.hpp"
#include "core/emitters.hpp"
#include "input/hand_geometry.hpp"
#include "input/whiteboard_hit.hpp"

namespace mentovo {
namespace {

// The box, in the whiteboard page's CSS pixels, around the centre's place
// on the board; it may reach beyond the board.
void circle_on_board(Core& core, const Monitor& monitor, const Rect& rect, PixelPoint centre) {
  const double scale = studio_scale(*core.app.windows, monitor);
  const double cx = centre.x / scale, cy = centre.y / scale;
  const double hw = rect.w / 2 / scale, hh = rect.h / 2 / scale;
  emit_studio_circle(core, {cx - hw, cy - hh, cx + hw, cy + hh});
}

// Unlike the pen's, a circled region has no smallest size.
void circle_on_screen(Core& core, const Rect& rect, const std::function<void()>& show_panel) {
  core.pen_region.replace(PenRegion{core.app.clock->now(), rect});
  emit_handcircle(core, rect);
  if (show_panel) show_panel();
  emit_handask(core, kCircleQuestion);
}

}  // namespace

Result<bool> hand_circle(Core& core, DesktopWindows* desktop, double x0, double y0, double x1,
                         double y1, const std::function<void()>& show_panel) {
  for (double v : {x0, y0, x1, y1}) {
    if (!std::isfinite(v)) return fail("Bad circle.");
  }
  auto monitor = core.app.windows->primary_monitor();
  if (!monitor) return fail("No screen");
  const Rect rect = circled_rect(*monitor, x0, y0, x1, y1);
  if (auto on_board = whiteboard_point(desktop, rect_centre(rect))) {
    circle_on_board(core, *monitor, rect, *on_board);
    return true;
  }
  circle_on_screen(core, rect, show_panel);
  return false;
}

}  // namespace mentovo
