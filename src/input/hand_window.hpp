#pragma once
// The hand-control window: the small camera window whose page turns hand
// gestures into hand commands. Hand control is on exactly while it exists.

#include <optional>

#include "platform/windows.hpp"
#include "util/result.hpp"

namespace mentovo {

class Core;
struct HandFlags;

inline constexpr const char* kHandWindow = "handmouse";
inline constexpr const char* kHandPage = "handmouse.html";

// 250 x 236, 16 px from the primary monitor's left edge and 60 px above its
// bottom; placed by the shell when the monitor is unknown.
WindowSpec hand_window_spec(const std::optional<Monitor>& monitor);

// Shows the window, building it (and telling the pages) when there is none;
// fails with the shell's text when it cannot be built.
Status hand_control_on(Core& core);
// Clears the gesture flags, lets go of a held left button and closes the
// window, telling the pages; the button is let go even with no window.
void hand_control_off(Core& core, HandFlags& flags);

}  // namespace mentovo
