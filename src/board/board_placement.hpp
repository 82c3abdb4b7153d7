#pragma once
// The small whiteboard's sizes, and where the docked board goes beside the
// user's application: pure computations on pixels.

#include <optional>

#include <string_view>
#include "platform/geometry.hpp"

namespace mentovo {

struct BoardSize {
  double width = 0, height = 0;
  bool operator==(const BoardSize&) const = default;
};

// "s" and "l" have their own sizes; any other value is the middle one.
BoardSize board_size_for(std::string_view size);

// The stored choice is one of these letters; anything else is not kept.
bool is_board_size_letter(std::string_view size);

// The board's frame 16 F inside the application's bottom-right corner, at
// most 24 F smaller than the application, moved left of the panel when it
// would cover it (to the application's left side when there is no room).
// None when the application is narrower than 300 or lower than 220.
// `scale` is the board window's scale factor F; `panel` the panel's outer
// frame when the panel is on screen.
std::optional<Rect> board_rect(const Rect& app, double scale, BoardSize size,
                               const std::optional<Rect>& panel);

// Whether two rectangles share some area (touching edges do not count).
bool rects_overlap(const Rect& a, const Rect& b);

// Each of position and size within one pixel: moving would only jitter.
bool same_frame(const Rect& a, const Rect& b);

}  // namespace mentovo
