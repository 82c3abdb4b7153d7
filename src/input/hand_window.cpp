#include "input/hand_window.hpp"

#include "core/core.hpp"
#include "core/emitters.hpp"
#include "input/hand_flags.hpp"
#include "input/pointer_acts.hpp"

namespace mentovo {
namespace {

constexpr double kWidth = 250, kHeight = 236;
constexpr double kFromLeft = 16, kAboveBottom = 60;

}  // namespace

WindowSpec hand_window_spec(const std::optional<Monitor>& monitor) {
  WindowSpec spec;
  spec.label = kHandWindow;
  spec.page = kHandPage;
  spec.title = "Mentovo Hand control";
  spec.width = kWidth;
  spec.height = kHeight;
  if (monitor && monitor->scale > 0) {
    spec.x = monitor->x / monitor->scale + kFromLeft;
    spec.y = (monitor->y + monitor->height) / monitor->scale - kHeight - kAboveBottom;
  }
  spec.resizable = false;
  spec.decorations = false;
  spec.transparent = true;
  spec.background = Rgba{0, 0, 0, 0};
  spec.always_on_top = true;
  spec.focused = false;
  spec.taskbar = false;
  return spec;
}

Status hand_control_on(Core& core) {
  Windows& windows = *core.app.windows;
  if (windows.exists(kHandWindow)) {
    windows.show(kHandWindow);
    return ok_status();
  }
  MENTOVO_TRY_STATUS(windows.build(hand_window_spec(windows.primary_monitor())));
  emit_handmouse(core, true);
  return ok_status();
}

// A phone that switches to hand control after pressing "down" ends here
// too, with or without the window, so no button is left pressed.
void hand_control_off(Core& core, HandFlags& flags) {
  flags.board_gesture = false;
  flags.last_to_board = false;
  release_held_button(core.app, flags);
  Windows& windows = *core.app.windows;
  if (!windows.exists(kHandWindow)) return;
  windows.destroy(kHandWindow);
  emit_handmouse(core, false);
  emit_hand_ptt_release(core);
}

}  // namespace mentovo
