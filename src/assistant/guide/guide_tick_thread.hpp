#pragma once
// The "qev-track" loop: the step guide's watch every 140 ms, also while
// everything is hidden. With no guide running and no docked board wanted a
// tick has nothing to do, so the loop sleeps until Core's guide_work rings.

#include <functional>
#include <stop_token>

namespace mentovo {

class Core;

// Whether a tick can have anything to do.
bool guide_tick_has_work(Core& core);

// Runs until the stop is asked for; the program never asks.
void guide_tick_thread(Core& core, std::function<void()> tick, std::stop_token stop = {});

}  // namespace mentovo
