// Commands of the two whiteboard windows: the studio and the small board.

#include <nlohmann/json.hpp>

#include "board/blender_build.hpp"
#include "board/blender_design.hpp"
#include "board/blender_discovery.hpp"
#include "board/board_placement.hpp"
#include "board/daily_card.hpp"
#include "board/lesson.hpp"
#include "board/model3d.hpp"
#include "board/place_board_window.hpp"
#include "board/studio_claim.hpp"
#include "board/studio_explain.hpp"
#include "core/config_file.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "core/usage_report.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "lib/window_ops.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

Windows& windows(CommandContext& c) { return *c.core->app.windows; }

// Without a desktop the board stays where it is.
void place_board(CommandContext& c) {
  if (c.services->desktop) place_board_window(*c.core, *c.services->desktop);
}

std::string stored_board_size(Core& core) {
  return core.prefs.with([](const Config& p) { return p.board_size; });
}

void bring_studio_forward(Windows& w) {
  w.show("studio");
  w.unminimise("studio");
  w.focus("studio");
}

Result<json> open_studio(CommandContext& c) {
  Core& core = *c.core;
  // Whether this call made the window. A call that waited for another's build
  // (a second press, or a drawn answer's opener) finds the window made and
  // only brings it forward, so one opening is counted once.
  Result<bool> built = [&]() -> Result<bool> {
    StudioBuildClaim claim(core);
    if (windows(c).exists("studio")) return false;
    bool recordable = core.prefs.with([](const Config& p) { return p.recordable; });
    Status made = build_studio_window(core, recordable);
    if (!made) return fail(made.error());
    return true;
  }();
  if (!built) return fail(built.error());
  if (*built) {
    report_usage(core, "studio", "open");
  } else {
    bring_studio_forward(windows(c));
  }
  return json(nullptr);
}

Result<json> show_whiteboard(CommandContext& c) {
  show_studio_window(c.core);
  return json(nullptr);
}

Result<json> board_card(CommandContext& c) {
  // Any card is kept as it came; a missing one is null.
  auto card = c.args.value("card");
  json event = board_card_event(card ? *card : json(nullptr));
  c.core->board_scene.replace(event);
  emit_board_event(*c.core, event);
  show_studio_window(c.core);
  return json(nullptr);
}

Result<json> board_layout(CommandContext& c) {
  Core& core = *c.core;
  MENTOVO_TRY(docked, c.args.optional_boolean("docked"));
  // A size that is not one of the letters is ignored, whatever its type.
  auto size = c.args.value("size");
  // A failed save still lays the board out; the caller hears of it after.
  Status saved = ok_status();
  if (size && size->is_string() && is_board_size_letter(size->get<std::string>())) {
    core.prefs.with([&](Config& p) { p.board_size = size->get<std::string>(); });
    saved = save_prefs(core);
  }
  if (*docked) {
    core.board_docked = **docked;
    core.guide_work.ring();
  }
  const std::string stored = stored_board_size(core);
  if (windows(c).exists("board")) {
    if (core.board_docked) {
      place_board(c);
    } else {
      const BoardSize logical = board_size_for(stored);
      windows(c).set_size("board", logical.width, logical.height);
    }
  }
  if (!saved) return fail(saved.error());
  return json{{"size", stored}, {"docked", core.board_docked.load()}};
}

Result<json> board_ready(CommandContext& c) {
  Core& core = *c.core;
  if (!core.studio_wanted) {
    windows(c).destroy("board");
    return json(nullptr);
  }
  place_board(c);
  windows(c).show("board");
  auto scene = core.board_scene.copy();
  return scene ? *scene : json(nullptr);
}

// The page keeps at most this many covered titles; a longer list would only
// grow the prompt.
constexpr std::size_t kCoveredEntries = 30;
constexpr std::size_t kCoveredChars = 200;

std::vector<std::string> covered_titles(const std::optional<json>& list) {
  std::vector<std::string> out;
  if (!list) return out;
  for (const json& entry : *list) {
    if (out.size() == kCoveredEntries) break;
    if (entry.is_string()) out.push_back(utf8::cut(entry.get<std::string>(), kCoveredChars));
  }
  return out;
}

Result<json> lesson(CommandContext& c) {
  MENTOVO_TRY(topic, c.args.string("topic"));
  MENTOVO_TRY(level, c.args.i32("level"));
  MENTOVO_TRY(covered, c.args.optional_array("covered"));
  LessonRequest request{std::move(*topic), *level, covered_titles(*covered)};
  return fetch_lesson(*c.core->server, request);
}

Result<json> daily_card_command(CommandContext& c) {
  MENTOVO_TRY(today, c.args.string("today"));
  MENTOVO_TRY(hour, c.args.i32("hour"));
  return daily_card(*c.core, *today, *hour);
}

Result<json> blender_status_command(CommandContext&) {
  return blender_status(default_blender_places());
}

Result<json> blender_design_command(CommandContext& c) {
  MENTOVO_TRY(name, c.args.string("name"));
  MENTOVO_TRY(q, c.args.optional_string("q"));
  MENTOVO_TRY(create, c.args.optional_boolean("create"));
  BlenderDesignRequest request{std::move(*name), q->value_or(""), create->value_or(false)};
  return blender_design(*c.core->server, request);
}

// Runs on the blocking pool: Blender may take minutes.
Result<json> blender_build_command(CommandContext& c) {
  auto recipe = c.args.value_or_null("recipe");
  MENTOVO_TRY(preview, c.args.optional_boolean("preview"));
  return build_with_blender(recipe ? *recipe : json(nullptr), preview->value_or(false),
                            default_blender_build_options());
}

Result<json> model3d_command(CommandContext& c) {
  MENTOVO_TRY(name, c.args.optional_string("name"));
  MENTOVO_TRY(image, c.args.optional_string("image"));
  MENTOVO_TRY(q, c.args.optional_string("q"));
  MENTOVO_TRY(req, c.args.optional_string("req"));
  MENTOVO_TRY(create, c.args.optional_boolean("create"));
  Model3dRequest request{name->value_or(""), *image, q->value_or(""), req->value_or(""),
                         create->value_or(false)};
  return model3d(*c.core, request);
}

Result<json> studio_explain_command(CommandContext& c) {
  MENTOVO_TRY(image, c.args.string("image"));
  MENTOVO_TRY(question, c.args.optional_string("q"));
  return studio_explain(*c.core, *image, question->value_or(""));
}

Result<json> read_handwriting_command(CommandContext& c) {
  MENTOVO_TRY(image, c.args.string("image"));
  return read_handwriting(*c.core, *image);
}

}  // namespace

void add_board_commands(CommandTable& table) {
  table.push_back({"open_studio", CommandKind::kAsync, open_studio});
  table.push_back({"show_whiteboard", CommandKind::kAsync, show_whiteboard});
  table.push_back({"board_card", CommandKind::kAsync, board_card});
  table.push_back({"board_layout", CommandKind::kWrite, board_layout});
  table.push_back({"board_ready", CommandKind::kSync, board_ready});
  table.push_back({"lesson", CommandKind::kAsync, lesson});
  table.push_back({"daily_card", CommandKind::kAsync, daily_card_command});
  table.push_back({"blender_status", CommandKind::kSync, blender_status_command});
  table.push_back({"blender_design", CommandKind::kAsync, blender_design_command});
  table.push_back({"blender_build", CommandKind::kBlocking, blender_build_command});
  table.push_back({"model3d", CommandKind::kAsync, model3d_command});
  table.push_back({"studio_explain", CommandKind::kAsync, studio_explain_command});
  table.push_back({"read_handwriting", CommandKind::kAsync, read_handwriting_command});
}

}  // namespace mentovo
