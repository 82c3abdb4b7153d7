#include "lib/window_ops.hpp"

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "core/emitters.hpp"
#include "core/stop_all.hpp"
#include "lib/services.hpp"
#include "lib/window_layout.hpp"
#include "platform/crash.hpp"
#include "platform/thread_pool.hpp"
#include "screen/look/track_active_window.hpp"

namespace mentovo {
namespace {

Windows& windows(Core& core) { return *core.app.windows; }

bool recordable(Core& core) {
  return core.prefs.with([](const Config& c) { return c.recordable; });
}

// The remembered window's title, else its app name; null when none.
std::optional<std::string> target_title(Core& core) {
  using Title = std::optional<std::string>;
  return core.active_window.with([](const std::optional<ActiveWindow>& w) -> Title {
    if (!w) return std::nullopt;
    return w->title.empty() ? w->app : w->title;
  });
}

std::vector<std::string> overlay_labels(Windows& w) {
  std::vector<std::string> out;
  for (auto& label : w.labels()) {
    if (is_overlay_label(label)) out.push_back(std::move(label));
  }
  return out;
}

// A failed build leaves the studio as the one whiteboard.
void build_board_window(Core& core) {
  Windows& w = windows(core);
  if (w.exists("board")) return;
  const std::string size = core.prefs.with([](const Config& c) { return c.board_size; });
  // Without a board window its scenes wait; the panel goes on working.
  (void)w.build(board_spec(recordable(core), board_size_for(size)));
}

}  // namespace

void track_user_window(Core& core, const Services& services) {
  if (services.desktop) track_active_window(core, *services.desktop);
}

bool is_overlay_label(std::string_view label) {
  return label.size() >= 2 && label.substr(0, 2) == "ov";
}

void toggle_panel(Core& core, const Services& services, bool force) {
  Windows& w = windows(core);
  if (!w.exists("panel")) return;
  auto visible = w.is_visible("panel");
  if (visible.value_or(false)) {
    auto minimised = w.is_minimised("panel");
    if (!minimised.value_or(false) && !force) {
      w.minimise("panel");
      return;
    }
  }
  track_user_window(core, services);
  w.show("panel");
  w.unminimise("panel");
  w.focus("panel");
  emit_target(core, target_title(core));
  emit_focus(core);
}

void hide_everything(Core& core, bool hide) {
  Windows& w = windows(core);
  core.all_hidden = hide;
  for (const auto& label : overlay_labels(w)) {
    if (hide) {
      w.hide(label);
    } else {
      w.show(label);
    }
  }
  if (!hide) {
    // The panel was only minimised by the hide: it comes back with the rest.
    w.show("panel");
    w.unminimise("panel");
    return;
  }
  w.hide("board");
  stop_all(core);
  close_board(core);
  if (core.pen_mode) set_pen_mode(core, false);
  w.minimise("panel");
}

void show_studio_window(const std::shared_ptr<Core>& core) {
  core->studio_wanted = true;
  core->guide_work.ring();
  build_board_window(*core);
  Windows& w = windows(*core);
  if (w.exists("studio")) {
    w.show("studio");
    w.unminimise("studio");
    w.focus("studio");
    return;
  }
  bool expected = false;
  if (!core->studio_opening.compare_exchange_strong(expected, true)) return;
  bool started = spawn_named_thread("qev-studio", [core] {
    // A studio that cannot be built stays closed; the panel goes on working.
    (void)build_studio_window(*core, recordable(*core));
    core->studio_opening = false;
  });
  if (!started) fatal("studio opener thread");
}

Status build_studio_window(Core& core, bool recordable) {
  Windows& w = windows(core);
  if (w.exists("studio")) return ok_status();
  return w.build(studio_spec(recordable, w.primary_monitor()));
}

void close_board(Core& core) {
  core.studio_wanted = false;
  core.board_scene.replace(std::nullopt);
  windows(core).destroy("board");
}

void apply_content_protection(Core& core, bool recordable) {
  // X11 cannot keep a window out of other programs' captures; the Linux
  // shell records the wish and our own captures hide our windows instead.
  windows(core).apply_content_protection(!recordable);
}

void set_pen_mode(Core& core, bool on) {
  Windows& w = windows(core);
  core.pen_mode = on;
  for (const auto& label : overlay_labels(w)) {
    w.set_click_through(label, !on);
    if (on) w.show(label);
  }
  if (on) {
    w.claim_escape(true);
  } else if (!core.agent_running) {
    w.claim_escape(false);
  }
  if (on) {
    w.set_always_on_top("panel", false);
    w.set_always_on_top("panel", true);
  }
  emit_pen(core, on);
  // The pen tools show on the monitor the pointer is on, which an overlay
  // page may not know while the pointer has stayed still.
  if (on) core.cursor_wanted.raise();
}

void set_escape_shortcut(Core& core, bool on) {
  if (on) {
    windows(core).claim_escape(true);
  } else if (!core.pen_mode) {
    windows(core).claim_escape(false);
  }
}

}  // namespace mentovo
