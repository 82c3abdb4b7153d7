#pragma once
// The "qev-input" loop: every 16 ms it moves the overlays' pointer, keeps the
// active window current about every 240 ms and hands new left presses to the
// step guide. It rests while everything is hidden.

#include <cstdint>
#include <functional>
#include <limits>

#include "platform/desktop_windows.hpp"

namespace mentovo {

class Core;

// Told the screen position of each new left-button press.
using ClickCheck = std::function<void(double x, double y)>;

struct CursorTicks {
  std::uint64_t counter = 0;
  ScreenPoint last_sent{std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::quiet_NaN()};
  bool left_was_down = false;
};

// One tick after its sleep. Does nothing, and does not count, while
// everything is hidden; false then.
bool cursor_tick(Core& core, DesktopWindows& desktop, CursorTicks& ticks, const ClickCheck& click);

// Never returns.
[[noreturn]] void cursor_thread(Core& core, DesktopWindows& desktop, ClickCheck click);

}  // namespace mentovo
