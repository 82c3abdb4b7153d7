/*
 * Checks window placement as plain arithmetic on monitor values, with no window opened. Monitor
 * sizes come in physical pixels with a scale, and the results are in logical units, so 2880 at
 * scale 1.5 gives the same place as 1920 at scale 1.
 */
#include "lib/window_layout.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace mentovo {
namespace {

TEST(WindowLayout, PanelSitsAtTheBottomRightWithinTheMonitor) {
  struct Case {
    Monitor monitor;
    double x, y;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // x is 1920 - 420 - 20 = 1480 and y is 1080 - 640 - 64 = 376, plus the monitor's origin. Where
  // the panel does not fit, it stops at the monitor's own corner.
  const Case cases[] = {
      {{0, 0, 1920, 1080, 1}, 1480, 376},
      {{0, 0, 2880, 1620, 1.5}, 1480, 376},
      {{1920, 0, 1920, 1080, 1}, 3400, 376},
      {{-1920, 0, 1920, 1080, 1}, -440, 376},
      {{0, 0, 400, 600, 1}, 0, 0},
      {{0, 0, nan, 1080, 1}, 0, 376},  // the maximum takes the number
  };
  for (const auto& c : cases) {
    auto [x, y] = panel_position(c.monitor);
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
  }
}

TEST(WindowLayout, StudioSizeFromTheMonitor) {
  struct Case {
    std::optional<Monitor> monitor;
    double w, h;
  };
  // 86 percent of the logical width and 84 percent of the height, as in 2560 / 2 * 0.86 = 1100.8.
  // The width stops at 1500, and 900 by 600 is the least.
  const Case cases[] = {
      {Monitor{0, 0, 1920, 1080, 1}, 1500, 907.2},
      {Monitor{0, 0, 1366, 768, 1}, 1174.76, 645.12},
      {Monitor{0, 0, 2560, 1440, 2}, 1100.8, 604.8},
      {Monitor{0, 0, 800, 600, 1}, 900, 600},
      {std::nullopt, 1280, 800},
  };
  for (const auto& c : cases) {
    Size s = studio_size(c.monitor);
    EXPECT_NEAR(s.width, c.w, 1e-9);
    EXPECT_NEAR(s.height, c.h, 1e-9);
  }
}

TEST(WindowLayout, PanelSpec) {
  WindowSpec spec = panel_spec(false, Monitor{0, 0, 1920, 1080, 1});
  EXPECT_EQ(spec.title, "Mentovo");
  EXPECT_EQ(spec.page, "panel.html");
  EXPECT_EQ(spec.width, 420);
  EXPECT_EQ(spec.height, 640);
  EXPECT_EQ(spec.min_width, 360);
  EXPECT_EQ(spec.min_height, 480);
  EXPECT_TRUE(spec.always_on_top && spec.transparent && !spec.decorations && spec.protect);
  EXPECT_EQ(spec.background.a, 0);
  // A first argument of true turns the protection off, and without a monitor the spec carries no
  // position.
  EXPECT_FALSE(panel_spec(true, std::nullopt).protect);
  EXPECT_FALSE(panel_spec(true, std::nullopt).x.has_value());
}

}  // namespace
}  // namespace mentovo
