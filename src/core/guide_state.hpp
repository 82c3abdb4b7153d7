#pragma once
// The step guide's and the pen's state that Core holds.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.hpp"

namespace mentovo {

// A located target on screen, in screen pixels.
struct PointTarget {
  Rect rect;
  std::string how;  // "element", "snapped", "zoomed" or "screen"
  std::optional<std::string> id;
  std::optional<std::string> label;
};

struct GuideStep {
  std::string say;
  std::string kind;  // "click", "type" or "info"
  std::string label;
  std::optional<std::string> id;
  std::optional<Rect> box;
};

// The step guide's state; the default value means no guide.
struct GuideState {
  std::vector<GuideStep> steps;
  std::optional<WindowInfo> window;
  // The window's frame when the current target was pointed at.
  std::optional<Rect> window_rect;
  std::optional<PointTarget> target;
  // Located on the question's own screenshot; shown once, for step 0.
  std::optional<PointTarget> first_target;
  std::optional<std::chrono::steady_clock::time_point> pointed_at;
  std::size_t index = 0;
  bool running = false;
  bool away = false;
};

// The region last marked with the pen; without a time it counts as absent.
struct PenRegion {
  std::optional<std::chrono::steady_clock::time_point> at;
  Rect rect;
};

}  // namespace mentovo
