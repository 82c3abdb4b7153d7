#pragma once
// One hand gesture from the hand-control page: the cursor follows the hand,
// then the gesture goes to the whiteboard's page (when the hand is over the
// whiteboard, or a whiteboard gesture is under way) or becomes real mouse
// and key input on the desktop.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace mentovo {

class Core;
class DesktopWindows;
struct HandFlags;

struct HandGesture {
  std::string act;
  std::optional<double> x, y;  // fractions of the primary monitor
  std::optional<std::int32_t> n;
  std::optional<nlohmann::json> ev;  // the gesture event as the page saw it
};

// Where the gesture goes, first rule that applies: a desktop drag stays on
// the desktop; a whiteboard gesture under way goes on there; a point goes
// where it lies; without one, where the previous gesture went while the
// whiteboard is open.
bool gesture_to_board(const HandFlags& flags, bool has_point, bool over_board, bool studio_open);

// True when the gesture went to the whiteboard, false when it was carried
// out (or reset the flags). Fails with "No screen" or "Unknown hand action.".
// desktop: where our windows are looked for under the hand; none: never
// over the whiteboard.
Result<bool> hand_mouse(Core& core, HandFlags& flags, DesktopWindows* desktop,
                        const HandGesture& gesture);

// The overlay's laser dot at fractions of the primary monitor; nothing
// without a monitor.
void hand_laser(Core& core, double x, double y);

}  // namespace mentovo
