#pragma once
// The step guide: shows one step of the guide in GuideState, finds its
// control on the user's window and points at it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "screen/look/look_at_window.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kGuideDoneText = "Done! All steps complete. 🎉";
inline constexpr const char* kGuideNotSeenText =
    "I can't see that yet. Open the right window or scroll to it, then press Repeat.";
inline constexpr const char* kGuideLookingStatus = "Looking for it…";

// Shows step `index` of the running guide for the question `request`;
// past the last step the guide ends with the done text. Goes silent when
// the guide was ended or a newer question started. Blocks the calling task.
void run_guide_step(const std::shared_ptr<Core>& core, const ScreenServices& screen,
                    std::size_t index, std::uint64_t request);

// Runs after a click on the target of step `seen`: gives the application
// 450 ms to take the click, then shows the next step, unless the guide has
// moved off `seen` in the meantime (Next pressed, or a newer question).
void guide_continue_task(const std::shared_ptr<Core>& core, const ScreenServices& screen,
                         std::uint64_t request, std::size_t seen);

// run_guide_step as a task of its own on the task pool.
void start_guide_step(const std::shared_ptr<Core>& core, const ScreenServices& screen,
                      std::size_t index, std::uint64_t request);

// run_guide_step bound to these screen services, in the form the ask
// pipeline's hook takes.
std::function<void(const std::shared_ptr<Core>&, std::size_t, std::uint64_t)> guide_step_runner(
    ScreenServices screen);

}  // namespace mentovo
