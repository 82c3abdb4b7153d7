/*
 * Moves the cursor to where the hand points and then routes the gesture either to the whiteboard
 * page or to an ordinary pointer act. The choice depends on flags that outlive the call, so the
 * result for one gesture can depend on those before it. hand_mouse brings the flags up to date in
 * a fixed order around gesture_to_board, which only reads them.
 */
#include "input/hand_mouse.hpp"

#include <algorithm>
#include <cmath>

#include "core/core.hpp"
#include "core/emitters.hpp"
#include "input/hand_flags.hpp"
#include "input/hand_geometry.hpp"
#include "input/pointer_acts.hpp"
#include "input/whiteboard_hit.hpp"

namespace mentovo {
namespace {

constexpr std::int32_t kDefaultNotches = 3;

std::string event_type(const std::optional<nlohmann::json>& ev) {
  // A missing event, one that is not an object and a type that is not a string all yield an empty
  // type, which neither starts nor ends a gesture.
  if (!ev || !ev->is_object()) return {};
  auto it = ev->find("type");
  return it != ev->end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool ends_with(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "grabstart" begins a whiteboard gesture and "grabend" ends it.
void follow_board_gesture(HandFlags& flags, const std::string& type) {
  if (type.size() >= 5 && ends_with(type, "start")) flags.board_gesture = true;
  if (type.size() >= 3 && ends_with(type, "end")) flags.board_gesture = false;
}

// The studio has no frame, so its outer corner is its client area's corner.
void send_to_board(Core& core, const Monitor& monitor, const HandGesture& gesture,
                   const std::optional<PixelPoint>& point,
                   const std::optional<PixelPoint>& on_board) {
  Windows& windows = *core.app.windows;
  const double scale = studio_scale(windows, monitor);
  std::optional<double> cx, cy;
  if (on_board) {
    cx = on_board->x / scale;
    cy = on_board->y / scale;
  } else if (auto outer = windows.outer_rect(kStudioWindow); point && outer) {
    // Used when the point is not over the board, so coordinates may be negative or beyond its
    // edge. With the studio's corner at 200 and a scale of 2, a point at 1000 becomes 400. If
    // there is no point either, both stay empty.
    cx = (point->x - outer->x) / scale;
    cy = (point->y - outer->y) / scale;
  }
  emit_studio_hand(core, *gesture.ev, cx, cy);
}

}  // namespace

// The order of the tests is the rule. A held button wins, so that a drag begun elsewhere can still
// be released over the board. A running board gesture comes next and keeps its target when the
// hand strays outside. A gesture without a point follows the previous one.
bool gesture_to_board(const HandFlags& flags, bool has_point, bool over_board, bool studio_open) {
  if (flags.left_button_held) return false;
  if (flags.board_gesture) return true;
  if (has_point) return over_board;
  return flags.last_to_board && studio_open;
}

Result<bool> hand_mouse(Core& core, HandFlags& flags, DesktopWindows* desktop,
                        const HandGesture& gesture) {
  // Handled before the monitor lookup, so a reset works without a screen. left_button_held is not
  // changed.
  if (gesture.act == "reset") {
    flags.board_gesture = false;
    flags.last_to_board = false;
    return false;
  }
  Windows& windows = *core.app.windows;
  auto monitor = windows.primary_monitor();
  if (!monitor) return fail("No screen");
  const auto point = hand_pixel(*monitor, gesture.x, gesture.y);
  const auto on_board = point ? whiteboard_point(desktop, *point) : std::nullopt;
  const bool studio_open = windows.exists(kStudioWindow);
  // A closed studio ends its gesture. This must precede the routing, where a leftover flag would
  // keep claiming every gesture for the board.
  if (!studio_open) flags.board_gesture = false;
  const bool to_board =
      gesture_to_board(flags, point.has_value(), on_board.has_value(), studio_open);
  flags.last_to_board = to_board;

  InputSynth& input = *core.app.input;
  // The cursor moves before any act runs, so that a click lands at the new position.
  if (point) input.move_cursor(point->x, point->y);
  // Without an event there is nothing to send to the page, so the gesture is treated as a normal
  // act even over the board.
  if (to_board && gesture.ev) {
    follow_board_gesture(flags, event_type(gesture.ev));
    send_to_board(core, *monitor, gesture, point, on_board);
    return true;
  }
  // The cursor has already moved by now, so these acts need nothing more.
  if (gesture.act == "move" || gesture.act == "none") return false;
  if (gesture.act == "laser") {
    if (point) emit_laser_pixel(core, point->x, point->y);
    return false;
  }
  if (!run_pointer_act(core.app, flags, gesture.act, gesture.n, kDefaultNotches)) {
    return fail("Unknown hand action.");
  }
  return false;
}

void hand_laser(Core& core, double x, double y) {
  auto monitor = core.app.windows->primary_monitor();
  if (!monitor) return;
  auto at = [](double origin, double size, double v) {
    // NaN counts as 0 here rather than cancelling the call, and infinities end at the edges. The
    // full size is used, so 1.0 on a monitor 1920 wide starting at 0 gives 1920, where hand_pixel
    // gives 1919.
    return origin + size * (std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0));
  };
  emit_laser(core, at(monitor->x, monitor->width, x), at(monitor->y, monitor->height, y));
}

}  // namespace mentovo
