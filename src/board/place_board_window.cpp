#include "board/place_board_window.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "board/board_placement.hpp"
#include "core/core.hpp"
#include "screen/look/other_windows.hpp"

namespace mentovo {
namespace {

std::optional<Rect> user_window_frame(Core& core, DesktopWindows& desktop) {
  auto handle = core.active_window.with(
      [](const std::optional<ActiveWindow>& w) -> std::optional<std::uint64_t> {
        if (!w) return std::nullopt;
        return w->handle;
      });
  if (!handle) return std::nullopt;
  return window_frame_rect(desktop, *handle);
}

double board_scale(const Windows& windows) {
  auto scale = windows.scale_factor("board");
  return scale && std::isfinite(*scale) && *scale > 0 ? *scale : 1.0;
}

// The panel's frame while it is on screen and readable.
std::optional<Rect> shown_panel(const Windows& windows) {
  if (!windows.exists("panel")) return std::nullopt;
  if (windows.is_visible("panel") != std::optional<bool>(true)) return std::nullopt;
  if (windows.is_minimised("panel") != std::optional<bool>(false)) return std::nullopt;
  return windows.outer_rect("panel");
}

double to_u32(double v) {
  if (std::isnan(v) || v < 0) return 0;
  constexpr double hi = std::numeric_limits<std::uint32_t>::max();
  return v > hi ? hi : v;
}

}  // namespace

void place_board_window(Core& core, DesktopWindows& desktop) {
  Windows& windows = *core.app.windows;
  if (!core.studio_wanted || !core.board_docked || !windows.exists("board")) return;
  auto app = user_window_frame(core, desktop);
  if (!app) return;
  const BoardSize size =
      board_size_for(core.prefs.with([](const Config& c) { return c.board_size; }));
  auto target = board_rect(*app, board_scale(windows), size, shown_panel(windows));
  if (!target) return;
  auto now = windows.outer_rect("board");
  if (now && same_frame(*now, *target)) return;
  windows.set_physical_size("board", to_u32(target->w), to_u32(target->h));
  windows.set_physical_position("board", target->x, target->y);
}

}  // namespace mentovo
