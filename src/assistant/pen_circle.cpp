/*
 * Converts a recent pen region from screen pixels to the pixels of the shot and words it for both
 * the question and the 3D picture.
 */
#include "assistant/pen_circle.hpp"

#include <chrono>
#include <cmath>

namespace mentovo {
namespace {

constexpr std::chrono::seconds kFreshFor{240};

std::string whole(double v) { return std::to_string(std::llround(v)); }

}  // namespace

std::optional<PenCircle> pen_circle(const std::optional<PenRegion>& region, Clock::Instant now,
                                    const WindowShot& shot, std::string_view question) {
  if (!region || !region->at) return std::nullopt;
  // The age is cut to whole seconds: 239.9 s counts as 239 and passes, 240 s does not.
  if (std::chrono::duration_cast<std::chrono::seconds>(now - *region->at) >= kFreshFor) {
    return std::nullopt;
  }
  const Rect& r = region->rect;
  // The origin is subtracted before scaling, while sizes are only scaled. At scale 0.5 on a shot
  // starting at x 100, a region at x 500 and 80 wide becomes x 200 and 40 wide.
  const std::string box = whole((r.x - shot.x) * shot.scale) + "," +
                          whole((r.y - shot.y) * shot.scale) + "," + whole(r.w * shot.scale) + "," +
                          whole(r.h * shot.scale);
  PenCircle c;
  c.question = std::string(question) +
               "\n(The user CIRCLED an area of the screen with the pen: box [" + box +
               "] = x,y,width,height in screenshot pixels. Their question is about the thing "
               "inside that circle.)";
  c.hint = "The thing to model is inside the area the user circled in this picture: box [" + box +
           "] (x,y,width,height in pixels).";
  return c;
}

}  // namespace mentovo
