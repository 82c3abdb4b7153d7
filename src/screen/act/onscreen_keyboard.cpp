#include "screen/act/onscreen_keyboard.hpp"

#include "platform/clock.hpp"
#include "platform/onscreen_keyboard.hpp"

namespace mentovo {
namespace {

// Polls until is_open() equals `want`; then, or after the last poll, one
// more look decides.
bool wait_until(OnscreenKeyboard& keyboard, Clock& clock, bool want, int polls) {
  for (int i = 0; i < polls; ++i) {
    clock.sleep_for(kKeyboardPoll);
    if (keyboard.is_open() == want) return want;
  }
  return keyboard.is_open();
}

}  // namespace

Result<bool> set_onscreen_keyboard(OnscreenKeyboard& keyboard, Clock& clock, KeyboardMode mode) {
  const bool open = keyboard.is_open();
  const bool wanted = mode == KeyboardMode::toggle ? !open : mode == KeyboardMode::show;
  if (wanted == open) return open;
  if (wanted) {
    MENTOVO_TRY_STATUS(keyboard.start());
    return wait_until(keyboard, clock, true, kKeyboardOpenPolls);
  }
  keyboard.request_close();
  return wait_until(keyboard, clock, false, kKeyboardClosePolls);
}

}  // namespace mentovo
