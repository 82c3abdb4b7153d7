#pragma once
// Turning a model's answer about where to act (an element id or a box in
// screenshot pixels) into one screen rectangle, preferring a real control
// over the model's guess.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/guide_state.hpp"
#include "screen/look/ui_element.hpp"
#include "screen/look/window_shot.hpp"

namespace mentovo {

// The model's answer and the look it answered about.
struct LocateQuery {
  std::string_view step;   // what the user is to do
  std::string_view label;  // the text the target should show; may be empty
  const WindowShot& shot;
  const std::vector<UiElement>& elements;
  const Rect& window;       // the window rectangle of the look
  std::optional<Rect> box;  // screenshot pixels
  std::string_view id;      // empty: none
};

// A second look at a crop of the screen (screen pixels): the thing's
// rectangle in screen pixels, or none for any failure.
using ZoomLook = std::function<std::optional<Rect>(const Rect& crop, std::string_view step,
                                                   std::string_view label)>;

// At most 520 x 360 around the centre, kept inside the window, whole pixels.
Rect zoom_crop(const Rect& window, double cx, double cy);

// By id, else the box snapped to a control, else (when zoom is given) the
// zoomed look, else the raw box. None only when the id matched nothing and
// the box is missing or under 2 pixels wide or high.
std::optional<PointTarget> locate_target(const LocateQuery& query, const ZoomLook& zoom);

}  // namespace mentovo
