#pragma once
// Where a guide step's control is on the user's window now: by its label in
// the element list first, else by a screenshot and the quick model.

#include <cstdint>
#include <optional>

#include "core/guide_state.hpp"
#include "screen/look/look_at_window.hpp"

namespace mentovo {

class Core;

struct StepSearch {
  bool outdated = false;  // a newer question started while searching
  std::optional<PointTarget> target;
};

// A private window is never captured: without a label hit it gives no target.
StepSearch search_step_target(Core& core, const ScreenServices& screen, const GuideStep& step,
                              const WindowInfo& window, std::uint64_t request);

}  // namespace mentovo
