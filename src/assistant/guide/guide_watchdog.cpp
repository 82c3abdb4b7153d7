/*
 * Reacts to clicks and to periodic ticks while a guide runs. Both entry points follow one pattern:
 * read the shared GuideState under its lock, ask the desktop or UI Automation without the lock,
 * then take the lock again and change the state only if it still matches what was read. Events are
 * emitted after the lock is released, and only by the call that made the change, so a step shown
 * in the meantime is not overwritten by stale results.
 */
#include "assistant/guide/guide_watchdog.hpp"

#include <chrono>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "assistant/guide/guide_step.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "screen/look/other_windows.hpp"
#include "screen/look/uia_worker.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;

constexpr double kClickSlack = 8;
// Differences of up to 1 pixel count as standing still, so rounding noise does not emit new
// pointer positions.
constexpr double kMoveSlack = 1;
constexpr auto kAbandoned = 180s;
constexpr std::size_t kAppChars = 40;

bool inside(const Rect& r, double x, double y) {
  return r.x <= x && x <= r.x + r.w && r.y <= y && y <= r.y + r.h;
}

// Grows the rectangle on all four sides: a target from x 100 to 150 takes presses from 92 to 158,
// edges included.
bool near_target(const Rect& r, double x, double y) {
  return inside(
      {r.x - kClickSlack, r.y - kClickSlack, r.w + 2 * kClickSlack, r.h + 2 * kClickSlack}, x, y);
}

// Overlays ("ov…") let presses through to the application below, except
// in pen mode, when every press is a stroke on them.
bool press_on_own_window(Core& core, double x, double y) {
  if (core.pen_mode.load()) return true;
  const auto& windows = core.app.windows;
  if (!windows) return false;
  for (const std::string& label : windows->labels()) {
    if (label.starts_with("ov")) continue;
    // Only a definite true from is_visible keeps a window in the check, and only a definite true
    // from is_minimised drops it.
    if (windows->is_visible(label) != true || windows->is_minimised(label) == true) continue;
    std::optional<Rect> frame = windows->outer_rect(label);
    if (frame && inside(*frame, x, y)) return true;
  }
  return false;
}

// Compares how the target was found as well as where, so a new target that lands on the same
// rectangle by other means still counts as different.
bool same_target(const std::optional<PointTarget>& a, const PointTarget& b) {
  return a && a->rect == b.rect && a->id == b.id && a->how == b.how;
}

bool moved(double a, double b) { return std::abs(a - b) > kMoveSlack; }

// What a tick reads of the state.
struct TickView {
  // These are copies, so the slow desktop calls of a tick can use them without holding the guide
  // lock.
  std::optional<PointTarget> target;
  std::optional<WindowInfo> window;
  std::optional<Rect> window_rect;
  std::optional<Clock::Instant> pointed_at;
  std::string say;
  bool away = false;
};

std::optional<TickView> view_of(Core& core) {
  return core.guide.with([](GuideState& g) -> std::optional<TickView> {
    if (!g.running) return std::nullopt;
    // An index past the last step gives an empty text instead of reading outside the vector.
    std::string say = g.index < g.steps.size() ? g.steps[g.index].say : std::string();
    return TickView{g.target, g.window, g.window_rect, g.pointed_at, std::move(say), g.away};
  });
}

// The whole state is cleared only when no step has pointed since the view.
bool end_if_abandoned(Core& core, const TickView& view) {
  const Clock::Instant now = core.app.clock->now();
  // A guide that has not pointed yet has no time to measure from and is not ended here. Exactly
  // 180 s still counts as alive; the test is repeated under the lock because a step may point
  // between the view and the clearing.
  if (!view.pointed_at || now - *view.pointed_at <= kAbandoned) return false;
  const bool ended = core.guide.with([&](GuideState& g) {
    if (!g.running || !g.pointed_at || now - *g.pointed_at <= kAbandoned) return false;
    g = GuideState{};
    return true;
  });
  if (!ended) return false;
  emit_point(core, std::nullopt, "");
  emit_guide_end(core);
  emit_mood(core, "idle");
  return true;
}

// Another window of the same process, such as a dialog, counts as the guided application. A pid of
// 0 matches nothing, so two unknown processes are not taken for the same one.
bool same_application(const WindowInfo& guide, std::uint64_t handle, std::int64_t pid) {
  return handle == guide.handle || (pid != 0 && pid == guide.pid);
}

// True when the tick ends here: the user is, or just went, elsewhere, or
// just came back.
bool away_or_back(Core& core, DesktopWindows& desktop, const TickView& view) {
  if (!view.window) return false;
  std::optional<std::uint64_t> front = desktop.foreground();
  if (!front) return false;
  const std::int64_t pid = desktop.window_pid(*front);
  // One of our own windows in front changes nothing: the guide neither goes away nor comes back
  // because the user turned to the panel.
  if (is_own_process(desktop, pid)) return false;
  if (same_application(*view.window, *front, pid)) {
    if (!view.away) return false;
    // The flag is tested and flipped under one lock, so the pointer is restored once per return.
    // If the guide ended or the flag changed since the view, the tick just stops.
    const bool back = core.guide.with([](GuideState& g) {
      if (!g.running || !g.away) return false;
      g.away = false;
      return true;
    });
    if (!back) return true;
    if (view.target) {
      emit_point(core, view.target, view.say);
      emit_mood(core, "pointing");
    }
    emit_guide_back(core);
    return true;
  }
  // The departure was already announced on an earlier tick, so nothing is emitted again.
  if (view.away) return true;
  const bool left = core.guide.with([](GuideState& g) {
    if (!g.running || g.away) return false;
    g.away = true;
    return true;
  });
  if (!left) return true;
  emit_point(core, std::nullopt, "");
  emit_mood(core, "idle");
  emit_guide_away(core, utf8::cut(process_exe_name(desktop, pid), kAppChars));
  return true;
}

// Stores the moved target (and the window frame it moved with) unless a
// step stored another target since the view was taken.
void store_moved(Core& core, const TickView& view, const PointTarget& moved_target,
                 const std::optional<Rect>& frame) {
  const bool stored = core.guide.with([&](GuideState& g) {
    if (!g.running || g.away || !same_target(g.target, *view.target)) return false;
    g.target = moved_target;
    if (frame) g.window_rect = frame;
    return true;
  });
  if (stored) emit_point(core, moved_target, view.say);
}

// Needs a target with an id, which guide_tick checks before the call. When the element reports no
// rectangle, the pointer stays where it is.
void follow_element(Core& core, const ScreenServices& screen, const TickView& view) {
  if (!screen.uia) return;
  std::optional<Rect> now = screen.uia->element_rect(*view.target->id);
  if (!now) return;
  const Rect& was = view.target->rect;
  if (!moved(now->x, was.x) && !moved(now->y, was.y) && !moved(now->w, was.w) &&
      !moved(now->h, was.h)) {
    return;
  }
  PointTarget updated = *view.target;
  updated.rect = *now;
  store_moved(core, view, updated, std::nullopt);
}

void follow_window(Core& core, DesktopWindows& desktop, const TickView& view) {
  if (!view.window || !view.window_rect) return;
  std::optional<Rect> now = window_frame_rect(desktop, view.window->handle);
  if (!now) return;
  const double dx = now->x - view.window_rect->x;
  const double dy = now->y - view.window_rect->y;
  // A resize alone leaves the target where it is.
  if (!moved(now->x, view.window_rect->x) && !moved(now->y, view.window_rect->y)) return;
  // A window going from x 100 to 130 takes a target at x 150 to 180. The new frame is stored along
  // with it, so the next tick sees a dx of 0; against the old frame the same 30 would be added
  // again on every tick.
  PointTarget shifted = *view.target;
  shifted.rect.x += dx;
  shifted.rect.y += dy;
  store_moved(core, view, shifted, now);
}

}  // namespace

void guide_click_check(const std::shared_ptr<Core>& core, const ScreenServices& screen, double x,
                       double y) {
  // Used twice: first to skip the window queries for presses that cannot count, then again under
  // the lock that takes the target, since the guide may have changed in between. An "info" step
  // takes a press anywhere, but still needs a target to be set.
  auto hit = [&](const GuideState& g) {
    if (!g.running || g.away || !g.target) return false;
    if (near_target(g.target->rect, x, y)) return true;
    return g.index < g.steps.size() && g.steps[g.index].kind == "info";
  };
  if (!core->guide.with(hit)) return;
  // Asked outside the guide lock: the answer comes from the main thread.
  if (press_on_own_window(*core, x, y)) return;
  std::optional<std::size_t> seen =
      core->guide.with([&](GuideState& g) -> std::optional<std::size_t> {
        if (!hit(g)) return std::nullopt;
        // Taking the target away makes the second press of a double click fail the hit test, so
        // one double click does not advance the guide twice.
        g.target.reset();
        return g.index;
      });
  if (!seen) return;
  emit_point(*core, std::nullopt, "");
  const std::uint64_t request = core->request_seq.load();
  // The task holds its own shared_ptr to Core, and carries the request number and step index so
  // that guide_continue_task can tell whether the guide has moved on.
  core->app.runtime->tasks.post([core, screen, request, index = *seen] {
    try {
      guide_continue_task(core, screen, request, index);
    } catch (const std::exception&) {
      // The guide stays on its step; Next or Show again still work.
    }
  });
}

void guide_tick(Core& core, const ScreenServices& screen,
                const std::function<void()>& place_board) {
  if (place_board) place_board();
  std::optional<TickView> view = view_of(core);
  if (!view) return;
  if (end_if_abandoned(core, *view)) return;
  if (screen.desktop.windows && away_or_back(core, *screen.desktop.windows, *view)) return;
  // The view can still be away here, when the front window is unknown or one of our own; the
  // hidden pointer must not be moved and so shown again.
  if (view->away || !view->target) return;
  if (view->target->id) {
    follow_element(core, screen, *view);
  } else if (screen.desktop.windows) {
    follow_window(core, *screen.desktop.windows, *view);
  }
}

}  // namespace mentovo
