#pragma once
// Watching a running guide between steps: clicks on the target move it on,
// another application in front hides the pointer, a moved control or window
// takes the pointer along, and a guide left alone for 180 s ends.

#include <functional>
#include <memory>

#include "screen/look/look_at_window.hpp"

namespace mentovo {

class Core;

// For every new press of the left button at (x, y), screen pixels. A press
// within 8 pixels of the target, or anywhere on an "info" step, shows the
// next step 450 ms later. Presses on our own windows (the panel's Next,
// the board, the overlay in pen mode) never count: they are not clicks in
// the user's application.
void guide_click_check(const std::shared_ptr<Core>& core, const ScreenServices& screen, double x,
                       double y);

// Every 140 ms. place_board runs first, on every tick, guide or not.
void guide_tick(Core& core, const ScreenServices& screen, const std::function<void()>& place_board);

}  // namespace mentovo
