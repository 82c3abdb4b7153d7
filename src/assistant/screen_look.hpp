#pragma once

#include <vector>

#include "platform/geometry.hpp"
#include "screen/look/ui_element.hpp"
#include "screen/look/window_shot.hpp"

namespace mentovo {

// What a question keeps after looking at the user's window: the guide, the
// agent, scene maps and the 3D-model picture read it.
struct ScreenLook {
  WindowShot shot;
  std::vector<UiElement> elements;
  ActiveWindow window;
  Rect rect;  // the window rectangle that was captured
};

}  // namespace mentovo
