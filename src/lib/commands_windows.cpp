// Commands on the program's windows and the pen.

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "lib/studio_window.hpp"
#include "lib/window_ops.hpp"
#include "screen/act/pen_region.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

Windows& windows(CommandContext& c) { return *c.core->app.windows; }

Result<json> hide_window(CommandContext& c) {
  MENTOVO_TRY(label, c.args.string("label"));
  if (*label == "studio") {
    end_studio_window(*c.core, *c.services);
  } else if (*label == "board") {
    close_board(*c.core);
  } else if (*label == "panel") {
    windows(c).minimise("panel");
  } else {
    windows(c).hide(*label);
  }
  return json(nullptr);
}

// The pages' own minimise button; the panel's goes through hide_window.
Result<json> minimise_window(CommandContext& c) {
  MENTOVO_TRY(label, c.args.string("label"));
  windows(c).minimise(*label);
  return json(nullptr);
}

// The whiteboard page's board is on disk: a quit waiting for it goes on.
Result<json> studio_saved(CommandContext& c) {
  c.services->studio_save->answer();
  return json(nullptr);
}

Result<json> start_drag(CommandContext& c) {
  MENTOVO_TRY(label, c.args.string("label"));
  windows(c).start_drag(*label);
  return json(nullptr);
}

Result<json> pen(CommandContext& c) {
  MENTOVO_TRY(on, c.args.boolean("on"));
  set_pen_mode(*c.core, *on);
  return json(nullptr);
}

Result<json> pen_region(CommandContext& c) {
  MENTOVO_TRY(x, c.args.number("x"));
  MENTOVO_TRY(y, c.args.number("y"));
  MENTOVO_TRY(w, c.args.number("w"));
  MENTOVO_TRY(h, c.args.number("h"));
  set_pen_region(*c.core, *x, *y, *w, *h);
  return json(nullptr);
}

Result<json> overlay_ready(CommandContext& c) {
  const std::string& label = c.window;
  if (!is_overlay_label(label)) return json(nullptr);
  if (!c.core->all_hidden) {
    windows(c).set_click_through(label, !c.core->pen_mode);
    windows(c).show(label);
  }
  // Pointer moves sent before the page loaded were lost on it; while all is
  // hidden the place goes out once the screen is back.
  c.core->cursor_wanted.raise();
  return json(nullptr);
}

Result<json> overlay_afresh(CommandContext& c) {
  if (is_overlay_label(c.window)) windows(c).paint_afresh(c.window);
  return json(nullptr);
}

// Where an overlay page's mascot stands, for a desktop that draws it itself;
// the reply tells the page whether it does.
Result<json> companion(CommandContext& c) {
  Windows& w = windows(c);
  if (!is_overlay_label(c.window) || !w.draws_companion()) return json{{"drawn", false}};
  MENTOVO_TRY(shown, c.args.optional_boolean("shown"));
  CompanionPlace place;
  place.shown = shown->value_or(false);
  if (place.shown) {
    MENTOVO_TRY(x, c.args.number("x"));
    MENTOVO_TRY(y, c.args.number("y"));
    MENTOVO_TRY(size, c.args.optional_number("size"));
    MENTOVO_TRY(mood, c.args.optional_string("mood"));
    MENTOVO_TRY(mouth, c.args.optional_number("mouth"));
    MENTOVO_TRY(still, c.args.optional_boolean("still"));
    constexpr double kFar = 1e6;  // past any screen
    place.x = std::clamp(*x, -kFar, kFar);
    place.y = std::clamp(*y, -kFar, kFar);
    place.size = std::clamp(size->value_or(32), 8.0, 256.0);
    place.mood = mood->value_or("idle").substr(0, 32);
    place.mouth = std::clamp(mouth->value_or(-1), -1.0, 1.0);
    place.still = still->value_or(false);
  }
  w.set_companion(c.window, place);
  return json{{"drawn", true}};
}

Result<json> hand_state(CommandContext& c) { return json(windows(c).exists("handmouse")); }

Result<json> studio_scene(CommandContext& c) {
  auto scene = c.core->board_scene.copy();
  return scene ? *scene : json(nullptr);
}

}  // namespace

void add_window_commands(CommandTable& table) {
  table.push_back({"hide_window", CommandKind::kSync, hide_window});
  table.push_back({"start_drag", CommandKind::kSync, start_drag});
  table.push_back({"minimise_window", CommandKind::kSync, minimise_window});
  table.push_back({"studio_saved", CommandKind::kSync, studio_saved});
  table.push_back({"pen", CommandKind::kSync, pen});
  table.push_back({"pen_region", CommandKind::kSync, pen_region});
  table.push_back({"overlay_ready", CommandKind::kSync, overlay_ready});
  table.push_back({"overlay_afresh", CommandKind::kSync, overlay_afresh});
  table.push_back({"companion", CommandKind::kSync, companion});
  table.push_back({"hand_state", CommandKind::kSync, hand_state});
  table.push_back({"studio_scene", CommandKind::kSync, studio_scene});
}

}  // namespace mentovo
