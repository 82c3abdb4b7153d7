#pragma once
// Where the program's windows go and how they are built.

#include <optional>
#include <utility>

#include "board/board_placement.hpp"
#include "platform/windows.hpp"

namespace mentovo {

struct Size {
  double width = 0, height = 0;
};

// The panel's top-left corner in logical pixels: 20 px from the right and
// 64 px from the bottom of the monitor, never past its origin.
std::pair<double, double> panel_position(const Monitor& monitor);

// The studio's inner size: 86% x 84% of the monitor within 900-1500 x
// 600-940; 1280 x 800 without a monitor.
Size studio_size(const std::optional<Monitor>& monitor);

WindowSpec panel_spec(bool recordable, const std::optional<Monitor>& monitor);
WindowSpec studio_spec(bool recordable, const std::optional<Monitor>& monitor);

// The small whiteboard beside the user's application: built hidden at its
// chosen size; the page asks to be placed and shown once it has loaded.
WindowSpec board_spec(bool recordable, BoardSize size);

}  // namespace mentovo
