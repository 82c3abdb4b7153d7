// Commands on the conversation tabs, skills, notes and feedback.

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "core/notes.hpp"
#include "core/skills_store.hpp"
#include "core/tabs.hpp"
#include "core/usage_report.hpp"
#include "lib/command_table.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// [[question, answer], ...]; anything else in the list is a type failure.
Result<ChatHistory> read_seed(CommandContext& c) {
  auto seed = c.args.optional_array("seed");
  if (!seed) return fail(seed.error());
  ChatHistory pairs;
  if (!*seed) return pairs;
  for (const auto& pair : **seed) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return fail("invalid args `seed` for command `switch_tab`: invalid type: " +
                  std::string(pair.type_name()) + ", expected a tuple of size 2");
    }
    pairs.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
  }
  return pairs;
}

Result<json> switch_tab_command(CommandContext& c) {
  auto id = c.args.string("id");
  if (!id) return fail(id.error());
  auto seed = read_seed(c);
  if (!seed) return fail(seed.error());
  switch_tab(*c.core, *id, *seed);
  return json(nullptr);
}

Result<json> close_tab_command(CommandContext& c) {
  auto id = c.args.string("id");
  if (!id) return fail(id.error());
  close_tab(*c.core, *id);
  return json(nullptr);
}

Result<json> skills_list_command(CommandContext& c) { return skills_list(*c.core); }

Result<json> skill_add_command(CommandContext& c) {
  auto name = c.args.string("name");
  if (!name) return fail(name.error());
  auto text = c.args.string("text");
  if (!text) return fail(text.error());
  Status added = skill_add(*c.core, *name, *text);
  if (!added) return fail(added.error());
  return skills_list(*c.core);
}

Result<json> skill_remove_command(CommandContext& c) {
  auto id = c.args.string("id");
  if (!id) return fail(id.error());
  Status removed = skill_remove(*c.core, *id);
  if (!removed) return fail(removed.error());
  return skills_list(*c.core);
}

Result<json> skill_toggle_command(CommandContext& c) {
  auto id = c.args.string("id");
  if (!id) return fail(id.error());
  auto on = c.args.boolean("on");
  if (!on) return fail(on.error());
  Status toggled = skill_toggle(*c.core, *id, *on);
  if (!toggled) return fail(toggled.error());
  return skills_list(*c.core);
}

Result<json> notes_save_command(CommandContext& c) {
  auto title = c.args.string("title");
  if (!title) return fail(title.error());
  auto text = c.args.string("text");
  if (!text) return fail(text.error());
  auto path = notes_save(*c.core, *title, *text);
  if (!path) return fail(path.error());
  return json(*path);
}

Result<json> notes_folder_command(CommandContext& c) {
  notes_folder(*c.core);
  return json(nullptr);
}

Result<json> feedback_command(CommandContext& c) {
  auto rating = c.args.i32("rating");
  if (!rating) return fail(rating.error());
  auto topic = c.args.string("topic");
  if (!topic) return fail(topic.error());
  feedback(*c.core, *rating, *topic);
  return json(nullptr);
}

}  // namespace

void add_state_commands(CommandTable& table) {
  table.push_back({"switch_tab", CommandKind::kSync, switch_tab_command});
  table.push_back({"close_tab", CommandKind::kSync, close_tab_command});
  table.push_back({"skills_list", CommandKind::kSync, skills_list_command});
  table.push_back({"skill_add", CommandKind::kWrite, skill_add_command});
  table.push_back({"skill_remove", CommandKind::kWrite, skill_remove_command});
  table.push_back({"skill_toggle", CommandKind::kWrite, skill_toggle_command});
  table.push_back({"notes_save", CommandKind::kWrite, notes_save_command});
  table.push_back({"notes_folder", CommandKind::kSync, notes_folder_command});
  table.push_back({"feedback", CommandKind::kSync, feedback_command});
}

}  // namespace mentovo
