/*
 * Lets the whiteboard page save before something ends its window: a flag is cleared, the page is
 * asked, and a pool thread polls the flag.
 */
#include "lib/quit.hpp"

#include "core/core.hpp"
#include "core/emitters.hpp"

namespace mentovo {

bool StudioSaveWait::wait(Clock& clock, std::chrono::milliseconds limit) const {
  constexpr std::chrono::milliseconds kPoll{20};
  const auto until = clock.now() + limit;
  while (!answered_) {
    if (clock.now() >= until) return false;
    clock.sleep_for(kPoll);
  }
  return true;
}

void save_studio_board(Core& core, StudioSaveWait& wait) {
  if (!core.app.windows->exists("studio")) return;
  // Cleared before the event goes out; afterwards, it could wipe a quick answer and the wait would
  // last the full 2 seconds.
  wait.ask();
  emit_studio_save(core);
  // The result is not used: the caller goes on after a timeout too.
  wait.wait(*core.app.clock, kStudioSaveLimit);
}

void after_studio_saved(const std::shared_ptr<Core>& core,
                        const std::shared_ptr<StudioSaveWait>& wait, std::function<void()> then) {
  if (!core->app.windows->exists("studio")) {
    then();
    return;
  }
  core->app.runtime->blocking.post([core, wait, then = std::move(then)] {
    save_studio_board(*core, *wait);
    then();
  });
}

void quit_program(const std::shared_ptr<Core>& core, const std::shared_ptr<StudioSaveWait>& wait,
                  int code) {
  after_studio_saved(core, wait, [core, code] { core->app.windows->exit_app(code); });
}

}  // namespace mentovo
