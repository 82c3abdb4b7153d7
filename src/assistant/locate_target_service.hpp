#pragma once
// The target locator with its zoomed second look through the quick model.

#include <optional>
#include <string_view>

#include "assistant/screen_look.hpp"
#include "core/guide_state.hpp"
#include "platform/desktop.hpp"
#include "screen/look/locate_target.hpp"

namespace mentovo {

class Core;

// Captures the crop with our windows out of the picture and asks the quick
// model where the thing is; none on any failure on the way.
std::optional<Rect> zoomed_look(Core& core, const Desktop& desktop, const Rect& crop,
                                std::string_view step, std::string_view label);

// The second look bound to this Core and desktop, for locate_target.
ZoomLook zoom_look_for(Core& core, Desktop desktop);

// Where a guide step points on the look its question took.
std::optional<PointTarget> locate_step_target(Core& core, const Desktop& desktop,
                                              const GuideStep& step, const ScreenLook& look,
                                              bool zoom);

}  // namespace mentovo
