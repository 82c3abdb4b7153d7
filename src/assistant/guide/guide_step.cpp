#include "assistant/guide/guide_step.hpp"

#include <chrono>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>

#include "assistant/guide/guide_search.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "screen/look/other_windows.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;

constexpr auto kClickSettle = 450ms;

// What a step task copies out of the state when it starts.
struct StepStart {
  GuideStep step;
  std::size_t total = 0;
  std::optional<WindowInfo> window;
  std::optional<PointTarget> first_target;
};

// Ends the guide past its last step; else makes `index` current and copies
// what the step needs. None when no guide runs or it just ended.
std::optional<StepStart> begin_step(Core& core, std::size_t index) {
  bool finished = false;
  std::optional<StepStart> start = core.guide.with([&](GuideState& g) -> std::optional<StepStart> {
    if (!g.running) return std::nullopt;
    if (index >= g.steps.size()) {
      g.running = false;
      finished = true;
      return std::nullopt;
    }
    g.index = index;
    g.target.reset();
    StepStart s{g.steps[index], g.steps.size(), g.window, std::nullopt};
    if (index == 0) s.first_target = std::exchange(g.first_target, std::nullopt);
    return s;
  });
  if (finished) {
    emit_point(core, std::nullopt, "");
    emit_done(core, kGuideDoneText);
  }
  return start;
}

// The foreground window when it is another application's, else the
// guide's own; stored as the guide's window.
std::optional<WindowInfo> choose_window(Core& core, const ScreenServices& screen,
                                        const std::optional<WindowInfo>& stored,
                                        std::uint64_t request) {
  std::optional<WindowInfo> chosen;
  if (screen.desktop.windows) {
    chosen = not_own_process(*screen.desktop.windows, foreground_window(*screen.desktop.windows));
  }
  if (!chosen) chosen = stored;
  if (!chosen) return std::nullopt;
  core.guide.with([&](GuideState& g) {
    if (g.running && core.is_current(request)) g.window = chosen;
  });
  return chosen;
}

// Shows the result of the search, unless the guide moved on meanwhile: a
// newer question, the guide ended, or another step task took over.
void show_result(Core& core, const ScreenServices& screen, std::size_t index, std::uint64_t request,
                 const std::string& say, const std::optional<PointTarget>& target) {
  std::optional<WindowInfo> window = core.guide.with([](GuideState& g) { return g.window; });
  std::optional<Rect> frame;
  if (target && window && screen.desktop.windows) {
    frame = window_frame_rect(*screen.desktop.windows, window->handle);
  }
  const bool current = core.guide.with([&](GuideState& g) {
    if (!g.running || g.index != index || !core.is_current(request)) return false;
    if (target) {
      g.window_rect = frame;
      g.target = target;
      g.away = false;
      g.pointed_at = core.app.clock->now();
    }
    return true;
  });
  if (!current) return;
  emit_status(core, "");
  emit_mood(core, "pointing");
  if (target) {
    emit_point(core, target, say);
  } else {
    emit_note(core, kGuideNotSeenText);
  }
}

}  // namespace

void run_guide_step(const std::shared_ptr<Core>& core, const ScreenServices& screen,
                    std::size_t index, std::uint64_t request) {
  std::optional<StepStart> start = begin_step(*core, index);
  if (!start) return;
  const GuideStep& step = start->step;
  emit_step(*core, index, start->total, step.say, step.kind);
  emit_point(*core, std::nullopt, "");

  std::optional<PointTarget> target = std::move(start->first_target);
  if (!target) {
    if (!core->is_current(request)) return;
    std::optional<WindowInfo> window = choose_window(*core, screen, start->window, request);
    if (window) {
      StepSearch found = search_step_target(*core, screen, step, *window, request);
      if (found.outdated) return;
      target = std::move(found.target);
    }
  }
  if (!core->is_current(request)) return;
  show_result(*core, screen, index, request, step.say, target);
}

void guide_continue_task(const std::shared_ptr<Core>& core, const ScreenServices& screen,
                         std::uint64_t request, std::size_t seen) {
  core->app.clock->sleep_for(kClickSettle);
  const bool still = core->guide.with([&](GuideState& g) { return g.running && g.index == seen; });
  if (!still) return;
  run_guide_step(core, screen, seen + 1, request);
}

void start_guide_step(const std::shared_ptr<Core>& core, const ScreenServices& screen,
                      std::size_t index, std::uint64_t request) {
  core->app.runtime->tasks.post([core, screen, index, request] {
    try {
      run_guide_step(core, screen, index, request);
    } catch (const std::exception&) {
      // A failed step leaves the guide where it was; Show again retries it.
    }
  });
}

std::function<void(const std::shared_ptr<Core>&, std::size_t, std::uint64_t)> guide_step_runner(
    ScreenServices screen) {
  return [screen = std::move(screen)](const std::shared_ptr<Core>& core, std::size_t index,
                                      std::uint64_t request) {
    run_guide_step(core, screen, index, request);
  };
}

}  // namespace mentovo
