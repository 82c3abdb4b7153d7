#include "assistant/guide/guide_tick_thread.hpp"

#include <chrono>

#include "core/core.hpp"

namespace mentovo {

void guide_tick_thread(Core& core, std::function<void()> tick) {
  for (;;) {
    core.app.clock->sleep_for(std::chrono::milliseconds(140));
    if (tick) tick();
  }
}

}  // namespace mentovo
