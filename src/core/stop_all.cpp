/*
 * Resets the state that running work shares through Core, and only then clears what is displayed.
 */
#include "core/stop_all.hpp"

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "core/emitters.hpp"

namespace mentovo {

void stop_all(Core& core) {
  core.request_seq.fetch_add(1);
  core.agent_running = false;
  // Swapping it out hands the waiting confirmation to one caller, which answers it once.
  std::optional<PendingConfirm> waiting = core.pending_confirm.replace(std::nullopt);
  if (waiting) waiting->sender.send(false);
  core.guide.replace(GuideState{});

  emit_point(core, std::nullopt, "");
  emit_scene_cleared(core);
  emit_done_alone(core, "");
  emit_status(core, "");
  emit_mood(core, "idle");
}

}  // namespace mentovo
