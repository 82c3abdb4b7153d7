#pragma once
// The "qev-track" loop: the step guide's watch every 140 ms, also while
// everything is hidden.

#include <functional>

namespace mentovo {

class Core;

// Never returns.
[[noreturn]] void guide_tick_thread(Core& core, std::function<void()> tick);

}  // namespace mentovo
