/*
 * Checks the arithmetic that places the board next to an application and the comparison that tells
 * a moved board from an unmoved one. Both work on plain rectangles, so no window or desktop is
 * needed. A size letter is first looked up in the size table, and the result goes into the
 * placement together with the application, the scale and the panel.
 */
#include "board/board_placement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mentovo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(BoardPlacement, SitsInsideTheApplicationsCornerAndStepsAsideForThePanel) {
  struct Case {
    const char* what;
    Rect app;
    double scale;
    const char* size;
    std::optional<Rect> panel;
    std::optional<Rect> board;
  };
  // The right edge is 1100 and the bottom edge 750. With a margin of 16, a board of 600 by 400
  // starts at 1100 - 600 - 16 = 484 and 750 - 400 - 16 = 334. A panel at x 900 moves it to 900 -
  // 12 - 600 = 288. At scale 1.3 the gap of 15.6 is cut to 15, so 900 - 15 - 494 = 391.
  const Rect app{100, 50, 1000, 700};
  const Case cases[] = {
      {"middle size", app, 1, "m", {}, Rect{484, 334, 600, 400}},
      {"large size", app, 1, "l", {}, Rect{124, 114, 960, 620}},
      {"small size", app, 1, "s", {}, Rect{704, 474, 380, 260}},
      {"unknown size is the middle one", app, 1, "xl", {}, Rect{484, 334, 600, 400}},
      {"small application caps the board",
       {100, 50, 500, 300},
       1,
       "l",
       {},
       Rect{108, 58, 476, 276}},
      {"scale 2 doubles sizes and gaps", {0, 0, 2000, 1400}, 2, "m", {}, Rect{768, 568, 1200, 800}},
      {"narrower than 300", {100, 50, 299, 700}, 1, "m", {}, std::nullopt},
      {"lower than 220", {100, 50, 1000, 219}, 1, "m", {}, std::nullopt},
      {"smallest application", {0, 0, 300, 220}, 1, "s", {}, Rect{8, 8, 276, 196}},
      {"panel overlapping: board to its left", app, 1, "m", Rect{900, 500, 300, 400},
       Rect{288, 334, 600, 400}},
      {"no room left of the panel: application's left side", app, 1, "m", Rect{500, 300, 300, 400},
       Rect{116, 334, 600, 400}},
      {"panel only touching the board", app, 1, "m", Rect{1084, 334, 200, 200},
       Rect{484, 334, 600, 400}},
      {"panel elsewhere", app, 1, "m", Rect{1500, 0, 300, 400}, Rect{484, 334, 600, 400}},
      {"panel gap is 12 F cut to whole pixels", app, 1.3, "s", Rect{900, 600, 200, 200},
       Rect{391, 391, 494, 338}},
      {"unreadable width takes the table size",
       {100, 50, kNaN, 700},
       1,
       "m",
       {},
       Rect{0, 334, 600, 400}},
      {"far positions stay in the 32-bit range",
       {3e9, -3e9, 1000, 700},
       1,
       "m",
       {},
       Rect{2147483647, -2147483648.0, 600, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = board_rect(c.app, c.scale, board_size_for(c.size), c.panel);
    // Whether there is a board at all is compared first; if both sides have none, there are no
    // numbers left to compare.
    ASSERT_EQ(got.has_value(), c.board.has_value());
    if (!got) continue;
    EXPECT_NEAR(got->x, c.board->x, 1e-6);
    EXPECT_NEAR(got->y, c.board->y, 1e-6);
    EXPECT_NEAR(got->w, c.board->w, 1e-6);
    EXPECT_NEAR(got->h, c.board->h, 1e-6);
  }
}

// Each of the four values may be off by one, in either direction and all at once; a difference of
// two in a single value is a different frame.
TEST(BoardPlacement, OneStrayPixelIsTheSameFrame) {
  const Rect board{484, 334, 600, 400};
  EXPECT_TRUE(same_frame(board, {485, 333, 601, 399}));
  EXPECT_FALSE(same_frame(board, {486, 334, 600, 400}));
  EXPECT_FALSE(same_frame(board, {484, 334, 600, 402}));
}

}  // namespace
}  // namespace mentovo
