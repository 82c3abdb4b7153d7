/*
 * Alternates between two waits: a timed sleep and a tick while there is work, a block on the bell
 * otherwise.
 */
#include "assistant/guide/guide_tick_thread.hpp"

#include <chrono>

#include "core/core.hpp"

namespace mentovo {

bool guide_tick_has_work(Core& core) {
  if (core.studio_wanted && core.board_docked) return true;
  return core.guide.with([](const GuideState& g) { return g.running; });
}

void guide_tick_thread(Core& core, std::function<void()> tick, std::stop_token stop) {
  while (!stop.stop_requested()) {
    // Read before the work check, so a ring between the check and the wait is not missed.
    const std::uint64_t seen = core.guide_work.rings();
    if (!guide_tick_has_work(core)) {
      core.guide_work.wait_past(seen, stop);
      continue;
    }
    core.app.clock->sleep_for(std::chrono::milliseconds(140));
    if (tick && !stop.stop_requested()) tick();
  }
}

}  // namespace mentovo
