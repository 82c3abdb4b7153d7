#pragma once
// The transparent, click-through windows that cover each monitor and carry
// the overlay page ("ov0", "ov1", ... in the order the shell lists monitors).

#include <cstddef>
#include <string>

#include "platform/windows.hpp"

namespace mentovo {

class Core;

// "ov" and the monitor's index.
std::string overlay_label(std::size_t index);

// "overlay.html?x={}&y={}&s={}": the monitor's physical origin as integers
// and its scale as the shortest decimal that reads back the same (1, 1.25).
std::string overlay_page_url(const Monitor& monitor);

// Built hidden: the window shows itself once its page reports ready.
WindowSpec overlay_window_spec(std::size_t index, const Monitor& monitor, bool recordable);

// After a short pause that lets the panel come first, builds the overlay of
// every monitor that has none yet, then places it over its monitor and lets
// clicks through. A failed build leaves that monitor without one.
void open_overlay_windows(Core& core);

}  // namespace mentovo
