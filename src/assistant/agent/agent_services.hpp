#pragma once
// What the do-it agent needs besides Core.

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "platform/geometry.hpp"
#include "screen/look/look_at_window.hpp"

namespace mentovo {

struct AgentServices {
  ScreenServices screen;
  // Other programs' visible top-level windows, for the privacy test of a
  // whole-desktop look; none when they cannot be listed, and then the
  // desktop is never looked at.
  std::function<std::optional<std::vector<WindowInfo>>()> visible_windows;
  std::chrono::milliseconds confirm_timeout{std::chrono::seconds(180)};
};

}  // namespace mentovo
