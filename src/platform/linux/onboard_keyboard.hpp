#pragma once
// Onboard, the on-screen keyboard of GNOME and other Linux desktops, run as
// a child process of its own session. It is open while a window of one of
// this user's Onboard processes is shown; only the Onboard we started is ever
// closed, never one the user started.

#include <memory>

#include "platform/onscreen_keyboard.hpp"

namespace mentovo {

inline constexpr const char* kOnboardMissing = "The on-screen keyboard (Onboard) is not installed.";

class DesktopWindows;

// Without `desktop` (no display to look at) a running Onboard counts as open.
std::shared_ptr<OnscreenKeyboard> make_onboard_keyboard(std::shared_ptr<DesktopWindows> desktop);

}  // namespace mentovo
