#pragma once
// The "qev-input" loop: every 16 ms it moves the overlays' pointer, keeps the
// active window current about every 240 ms and hands new left presses to the
// step guide. While the pointer is still it sleeps until the user stirs (a
// focus or title change is tracked at once) or a quarter second passes, and
// while everything is hidden until the screen is back.

#include <cstdint>
#include <functional>
#include <limits>
#include <stop_token>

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
  // The position read at the last counted tick, and whether it was the same
  // as the one before.
  ScreenPoint last_read{std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::quiet_NaN()};
  bool still = false;
};

// Whether nothing is left to send or notice: the pointer stayed put for a
// tick, where it is has been sent and the button is up. A pointer that keeps
// moving never rests, so its ticks keep their pace.
bool cursor_at_rest(const CursorTicks& ticks);

// One tick after its sleep. Does nothing, and does not count, while
// everything is hidden; false then.
bool cursor_tick(Core& core, DesktopWindows& desktop, CursorTicks& ticks, const ClickCheck& click);

// Runs until the stop is asked for; the program never asks.
void cursor_thread(Core& core, DesktopWindows& desktop, ClickCheck click,
                   std::stop_token stop = {});

}  // namespace mentovo
