#pragma once
// The area the user circled with the pen, in the coordinates of a window shot.

#include <optional>
#include <string>
#include <string_view>

#include "core/guide_state.hpp"
#include "platform/clock.hpp"
#include "screen/look/window_shot.hpp"

namespace mentovo {

struct PenCircle {
  std::string question;  // the question with the circle sentence
  std::string hint;      // the sentence for a 3D model's picture
};

// None when no region was drawn or it is 240 seconds old or older.
std::optional<PenCircle> pen_circle(const std::optional<PenRegion>& region, Clock::Instant now,
                                    const WindowShot& shot, std::string_view question);

}  // namespace mentovo
