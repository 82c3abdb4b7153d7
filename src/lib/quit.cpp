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

void quit_program(const std::shared_ptr<Core>& core, const std::shared_ptr<StudioSaveWait>& wait,
                  int code) {
  Windows& windows = *core->app.windows;
  if (!windows.exists("studio")) {
    windows.exit_app(code);
    return;
  }
  wait->ask();
  emit_studio_save(*core);
  core->app.runtime->blocking.post([core, wait, code] {
    wait->wait(*core->app.clock, kStudioSaveLimit);
    core->app.windows->exit_app(code);
  });
}

}  // namespace mentovo
