#pragma once
// What one hand or remote command leaves for the next: a gesture under way
// on the whiteboard, the left button held down, and where the last gesture
// went. Each flag is atomic on its own; none is ever saved.

#include <atomic>

namespace mentovo {

struct HandFlags {
  // A whiteboard gesture began ("...start") and has not ended.
  std::atomic<bool> board_gesture{false};
  // An act "down" pressed the left button and no "up" released it yet.
  std::atomic<bool> left_button_held{false};
  // The previous hand gesture went to the whiteboard.
  std::atomic<bool> last_to_board{false};
};

}  // namespace mentovo
