/*
 * Turns monitor measurements into logical pixels, by dividing them by the monitor's scale, and
 * fills in the WindowSpec for each window. The panel and the studio can be laid out without a
 * monitor; the board takes its size from the caller. panel_spec and studio_spec set protect to the
 * opposite of recordable.
 */
#include "lib/window_layout.hpp"

#include <cmath>

namespace mentovo {
namespace {

// A maximum that takes the other operand when one is not a number.
double max_of(double a, double b) {
  // Comparisons with NaN are false, so without these tests the result would depend on the order of
  // the operands.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a > b ? a : b;
}

double min_of(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a < b ? a : b;
}

}  // namespace

std::pair<double, double> panel_position(const Monitor& m) {
  double s = m.scale;
  // A monitor 2880 wide at x 0 and scale 1.5 gives 1920 - 420 - 20 = 1480. Below 440 logical
  // pixels the difference lies left of the monitor, and its left edge is used. The 420 here and
  // the 640 below must stay equal to the size in panel_spec.
  double x = max_of(m.x / s, (m.x + m.width) / s - 420 - 20);
  double y = max_of(m.y / s, (m.y + m.height) / s - 640 - 64);
  return {x, y};
}

Size studio_size(const std::optional<Monitor>& monitor) {
  if (!monitor) return {1280, 800};
  double s = monitor->scale;
  // The lower limit is applied last and so wins: 1920 logical pixels give 1651.2, cut to 1500,
  // while 1000 give 860, raised to 900.
  double w = max_of(min_of(monitor->width / s * 0.86, 1500), 900);
  double h = max_of(min_of(monitor->height / s * 0.84, 940), 600);
  return {w, h};
}

WindowSpec panel_spec(bool recordable, const std::optional<Monitor>& monitor) {
  WindowSpec spec;
  spec.label = "panel";
  spec.page = "panel.html";
  spec.title = "Mentovo";
  spec.width = 420;
  spec.height = 640;
  spec.min_width = 360;
  spec.min_height = 480;
  // Without a monitor x and y keep the defaults of WindowSpec.
  if (monitor) {
    auto [x, y] = panel_position(*monitor);
    spec.x = x;
    spec.y = y;
  }
  spec.resizable = true;
  spec.visible = true;
  spec.transparent = true;
  spec.decorations = false;
  spec.always_on_top = true;
  spec.focused = true;
  spec.taskbar = true;
  spec.protect = !recordable;
  spec.background = Rgba{0, 0, 0, 0};
  return spec;
}

WindowSpec studio_spec(bool recordable, const std::optional<Monitor>& monitor) {
  Size size = studio_size(monitor);
  WindowSpec spec;
  spec.label = "studio";
  spec.page = "studio.html";
  spec.title = "Mentovo Whiteboard";
  spec.width = size.width;
  spec.height = size.height;
  spec.min_width = 760;
  spec.min_height = 520;
  spec.centered = true;
  spec.resizable = true;
  spec.visible = true;
  spec.transparent = false;
  spec.decorations = false;
  spec.always_on_top = false;
  spec.focused = true;
  spec.taskbar = true;
  spec.protect = !recordable;
  spec.background = Rgba{8, 10, 24, 255};
  return spec;
}

WindowSpec board_spec(bool recordable, BoardSize size) {
  WindowSpec spec;
  spec.label = "board";
  spec.page = "board.html";
  spec.title = "Mentovo Board";
  spec.width = size.width;
  spec.height = size.height;
  // The docked board shrinks with a small application, down to 276 x 196.
  spec.min_width = 240;
  spec.min_height = 180;
  spec.resizable = true;
  // Rounded corners; the user keeps working in the application beside it.
  make_floating(spec, recordable);
  return spec;
}

}  // namespace mentovo
