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
  // The outer result tells whether reading failed, the inner optional whether a seed was given. A
  // missing seed is no failure and yields an empty history.
  MENTOVO_TRY(seed, c.args.optional_array("seed"));
  ChatHistory pairs;
  if (!*seed) return pairs;
  for (const auto& pair : **seed) {
    // The order of the tests matters: the element must be known as an array of two before its
    // entries are indexed. ["q", "a"] passes; ["q"] and ["q", 1] do not.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      // One bad element refuses the whole list. The message names the JSON type of that element: a
      // bare 5 gives "number", while ["q"] gives "array".
      return fail("invalid args `seed` for command `switch_tab`: invalid type: " +
                  std::string(pair.type_name()) + ", expected a tuple of size 2");
    }
    pairs.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
  }
  return pairs;
}

// The seed is read before the switch, so a malformed one fails the command and leaves the tabs as
// they were.
Result<json> switch_tab_command(CommandContext& c) {
  MENTOVO_TRY(id, c.args.string("id"));
  MENTOVO_TRY(seed, read_seed(c));
  switch_tab(*c.core, *id, *seed);
  return json(nullptr);
}

Result<json> close_tab_command(CommandContext& c) {
  MENTOVO_TRY(id, c.args.string("id"));
  close_tab(*c.core, *id);
  return json(nullptr);
}

Result<json> skills_list_command(CommandContext& c) { return skills_list(*c.core); }

// The result of the change is needed only for its failure. On success the reply is the whole list,
// read again after the change, so the page can redraw without a second request; removing and
// toggling answer likewise.
Result<json> skill_add_command(CommandContext& c) {
  MENTOVO_TRY(name, c.args.string("name"));
  MENTOVO_TRY(text, c.args.string("text"));
  MENTOVO_TRY(added, skill_add(*c.core, *name, *text));
  return skills_list(*c.core);
}

Result<json> skill_remove_command(CommandContext& c) {
  MENTOVO_TRY(id, c.args.string("id"));
  MENTOVO_TRY(removed, skill_remove(*c.core, *id));
  return skills_list(*c.core);
}

Result<json> skill_toggle_command(CommandContext& c) {
  MENTOVO_TRY(id, c.args.string("id"));
  // The wanted state comes with the call and is passed on as given, not worked out here from the
  // current one.
  MENTOVO_TRY(on, c.args.boolean("on"));
  MENTOVO_TRY(toggled, skill_toggle(*c.core, *id, *on));
  return skills_list(*c.core);
}

Result<json> notes_save_command(CommandContext& c) {
  MENTOVO_TRY(title, c.args.string("title"));
  MENTOVO_TRY(text, c.args.string("text"));
  MENTOVO_TRY(path, notes_save(*c.core, *title, *text));
  return json(*path);
}

Result<json> notes_folder_command(CommandContext& c) {
  notes_folder(*c.core);
  return json(nullptr);
}

// feedback hands back no status, so the page gets null once both arguments are readable.
Result<json> feedback_command(CommandContext& c) {
  MENTOVO_TRY(rating, c.args.i32("rating"));
  MENTOVO_TRY(topic, c.args.string("topic"));
  feedback(*c.core, *rating, *topic);
  return json(nullptr);
}

}  // namespace

// kSync handlers run on the calling thread and reply before invoke returns. The kWrite ones are
// posted to the runtime's writes pool, so a skills_list called right after a skill_add may still
// show the list without the new skill; the reply of skill_add is the one to rely on.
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
