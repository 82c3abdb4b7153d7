// Commands of hand control and the phone remote: the hand window, hand
// gestures, the circle, the laser and the remote's touches.

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "input/hand_circle.hpp"
#include "input/hand_mouse.hpp"
#include "input/hand_window.hpp"
#include "input/remote_input.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "lib/window_ops.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// Switching on can fail and passes that failure to the page; switching off gives no status, needs
// the shared hands state as well, and replies null.
Result<json> hand_control(CommandContext& c) {
  MENTOVO_TRY(on, c.args.boolean("on"));
  if (*on) {
    MENTOVO_TRY_STATUS(hand_control_on(*c.core));
  } else {
    hand_control_off(*c.core, *c.services->hands);
  }
  return json(nullptr);
}

Result<json> hand_mouse_command(CommandContext& c) {
  HandGesture gesture;
  MENTOVO_TRY(act, c.args.string("act"));
  MENTOVO_TRY(x, c.args.optional_number("x"));
  MENTOVO_TRY(y, c.args.optional_number("y"));
  MENTOVO_TRY(n, c.args.optional_i32("n"));
  MENTOVO_TRY(ev, c.args.optional_value("ev"));
  gesture.act = std::move(*act);
  // The optionals are kept as they came, without defaults, so hand_mouse can tell a gesture
  // without a position from one at 0, 0.
  gesture.x = *x;
  gesture.y = *y;
  gesture.n = *n;
  gesture.ev = std::move(*ev);
  // The desktop goes in as a plain pointer; the services keep owning it.
  MENTOVO_TRY(to_board,
              hand_mouse(*c.core, *c.services->hands, c.services->desktop.get(), gesture));
  return json(*to_board);
}

Result<json> hand_laser_command(CommandContext& c) {
  MENTOVO_TRY(x, c.args.number("x"));
  MENTOVO_TRY(y, c.args.number("y"));
  hand_laser(*c.core, *x, *y);
  return json(nullptr);
}

Result<json> hand_circle_command(CommandContext& c) {
  MENTOVO_TRY(x0, c.args.number("x0"));
  MENTOVO_TRY(y0, c.args.number("y0"));
  MENTOVO_TRY(x1, c.args.number("x1"));
  MENTOVO_TRY(y1, c.args.number("y1"));
  // Captures the context by reference, so it may be called only while this command runs. Code that
  // stored it for later would reach a context that is gone.
  auto show_panel = [&] { toggle_panel(*c.core, *c.services, true); };
  MENTOVO_TRY(to_board,
              hand_circle(*c.core, c.services->desktop.get(), *x0, *y0, *x1, *y1, show_panel));
  return json(*to_board);
}

Result<json> remote_input_command(CommandContext& c) {
  RemoteTouch touch;
  MENTOVO_TRY(act, c.args.string("act"));
  MENTOVO_TRY(dx, c.args.optional_number("dx"));
  MENTOVO_TRY(dy, c.args.optional_number("dy"));
  MENTOVO_TRY(n, c.args.optional_i32("n"));
  MENTOVO_TRY(text, c.args.optional_string("text"));
  touch.act = std::move(*act);
  // Missing moves become 0 and missing text becomes empty, but n stays optional. A touch with only
  // act and dx 5 arrives as dx 5, dy 0, empty text and no n.
  touch.dx = dx->value_or(0);
  touch.dy = dy->value_or(0);
  touch.n = *n;
  touch.text = text->value_or("");
  MENTOVO_TRY_STATUS(remote_input(c.core->app, *c.services->hands, touch));
  return json(nullptr);
}

}  // namespace

// As kAsync commands these run on the tasks pool, off the thread that received the call, so
// handlers of quick successive gestures have no promised order from the calling thread.
void add_hand_commands(CommandTable& table) {
  table.push_back({"hand_control", CommandKind::kAsync, hand_control});
  table.push_back({"hand_mouse", CommandKind::kAsync, hand_mouse_command});
  table.push_back({"hand_laser", CommandKind::kAsync, hand_laser_command});
  table.push_back({"hand_circle", CommandKind::kAsync, hand_circle_command});
  table.push_back({"remote_input", CommandKind::kAsync, remote_input_command});
}

}  // namespace mentovo
