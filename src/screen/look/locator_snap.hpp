#pragma once
// Snapping a point the model gave to the control under it.

#include <optional>
#include <vector>

#include "platform/geometry.hpp"
#include "screen/look/ui_element.hpp"

namespace mentovo {

// True for a control of a snappable type whose rectangle, grown by 2 pixels
// on every side, holds the point and whose area lies in [60, max_area].
bool is_snap_candidate(double px, double py, double max_area, const UiElement& element);

// The smallest candidate under the point (the first among equal areas); no
// candidate may cover more than a quarter of the window.
std::optional<UiElement> find_ui_element(const std::vector<UiElement>& elements, double px,
                                         double py, const Rect& window);

}  // namespace mentovo
