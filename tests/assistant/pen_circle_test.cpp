/*
 * Checks that a recent pen circle is turned from screen pixels into screenshot pixels and worded
 * twice, once added to the question and once as a hint for modelling. A circle that is too old,
 * missing or without a time gives no result.
 */
#include "assistant/pen_circle.hpp"

#include <gtest/gtest.h>

namespace mentovo {
namespace {

using namespace std::chrono_literals;

TEST(PenCircle, FreshRegionInShotPixels) {
  const Clock::Instant drawn{};
  WindowShot shot;
  shot.x = 100;
  shot.y = 50;
  shot.scale = 0.5;
  // The shot's origin is subtracted before scaling: ((300 - 100) * 0.5, (250 - 50) * 0.5) = (100,
  // 100), and the size 80 by 40 halves to 40 by 20.
  const PenRegion region{drawn, {300, 250, 80, 40}};

  struct Case {
    const char* what;
    std::optional<PenRegion> region;
    std::chrono::milliseconds age;
    bool used;
  };
  const Case cases[] = {
      {"239 s old", region, 239999ms, true},
      {"240 s old", region, 240s, false},
      {"never drawn", std::nullopt, 0s, false},
      {"drawn without a time", PenRegion{std::nullopt, {300, 250, 80, 40}}, 0s, false},
  };
  for (const Case& c : cases) {
    auto circle = pen_circle(c.region, drawn + c.age, shot, "What is this?");
    ASSERT_EQ(circle.has_value(), c.used) << c.what;
    if (!circle) continue;
    EXPECT_EQ(circle->question,
              "What is this?\n(The user CIRCLED an area of the screen with the pen: box "
              "[100,100,40,20] = x,y,width,height in screenshot pixels. Their question is about "
              "the thing inside that circle.)");
    EXPECT_EQ(circle->hint,
              "The thing to model is inside the area the user circled in this picture: box "
              "[100,100,40,20] (x,y,width,height in pixels).");
  }
}

}  // namespace
}  // namespace mentovo
