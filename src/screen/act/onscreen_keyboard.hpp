#pragma once
// Opening and closing the on-screen keyboard and waiting for it to come or go.

#include <chrono>
#include <cstdint>

#include "util/result.hpp"

namespace mentovo {

class Clock;
class OnscreenKeyboard;

enum class KeyboardMode : std::uint8_t { hide = 0, show = 1, toggle = 2 };

inline constexpr std::chrono::milliseconds kKeyboardPoll{100};
inline constexpr int kKeyboardOpenPolls = 80;   // 8 s
inline constexpr int kKeyboardClosePolls = 20;  // 2 s

// Whether the keyboard is open when the call ends. Blocks while it waits
// for the keyboard to appear or go. Fails only when the keyboard program
// cannot be started at all (for example when it is not installed).
Result<bool> set_onscreen_keyboard(OnscreenKeyboard& keyboard, Clock& clock, KeyboardMode mode);

}  // namespace mentovo
