/*
 * Feeds set_pen_region good and bad rectangles and reads back the region held by the Core. A
 * rejected rectangle must also end the region set before it, which shows as a region without a
 * time.
 */
#include "screen/act/pen_region.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace mentovo {
namespace {

TEST(SetPenRegion, KeepsOnlyFiniteRegionsLargerThan12Pixels) {
  fake::FakeDesktop desk;
  auto core = Core::create(desk.app());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x, y, w, h;
    bool kept;
  };
  // Both sides must be above 12: 13 by 13 stays, 12 by 40 goes. A negative origin is accepted, a
  // negative size is not.
  const Case cases[] = {
      {100, 200, 13, 13, true},     {100, 200, 12, 40, false},  {100, 200, 40, 12, false},
      {nan, 200, 40, 40, false},    {100, 200, inf, 40, false}, {0, 0, 0, 0, false},
      {-1920, -200, 300, 90, true}, {100, 200, -40, 40, false},
  };
  for (const Case& c : cases) {
    // A valid region first, so that each case shows whether it clears one.
    set_pen_region(*core, 1, 2, 50, 50);
    // Moves the clock on, so the time checked below can only come from the second call.
    desk.clock->advance(std::chrono::seconds(5));
    set_pen_region(*core, c.x, c.y, c.w, c.h);
    auto region = core->pen_region.copy();
    ASSERT_TRUE(region);
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
    EXPECT_EQ(region->at.has_value(), c.kept);
    if (c.kept) {
      EXPECT_EQ(*region->at, desk.clock->now());
      EXPECT_EQ(region->rect, (Rect{c.x, c.y, c.w, c.h}));
    }
  }
}

}  // namespace
}  // namespace mentovo
