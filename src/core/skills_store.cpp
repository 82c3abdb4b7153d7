/*
 * Keeps the user's own skills in the preferences, lists them together with the server's, and picks
 * the one that fits a question. A file is read, completed and checked for secrets before it is
 * stored. Switching a skill off only records its id in a separate list, which the listing and the
 * matching consult for both kinds of skill. Adding, removing and toggling change the preferences
 * under their lock and save them after releasing it.
 */
#include "core/skills_store.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/config_file.hpp"
#include "core/core.hpp"
#include "core/skill_file.hpp"
#include "privacy/secret_text.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxOwnSkills = 40;

std::string text_member(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

json member_or_null(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() ? *it : json(nullptr);
}

// A record without a string id matches nothing, so replacing and removing pass over it.
bool has_id(const json& record, std::string_view id) {
  auto it = record.find("id");
  return it != record.end() && it->is_string() && it->get<std::string>() == id;
}

bool is_off(const std::vector<std::string>& off, const json& record) {
  auto it = record.find("id");
  if (it == record.end() || !it->is_string()) return false;
  return std::find(off.begin(), off.end(), it->get<std::string>()) != off.end();
}

// A record that is not an object still gives an entry with every key: empty id and recipe, null
// title and triggers. The recipe is shortened for the list; the stored one stays whole.
json view(const json& record, bool mine, const std::vector<std::string>& off) {
  std::string id = record.is_object() ? text_member(record, "id") : "";
  return json{
      {"id", id},
      {"title", record.is_object() ? member_or_null(record, "title") : json(nullptr)},
      {"when", record.is_object() ? member_or_null(record, "when") : json(nullptr)},
      {"recipe", record.is_object() ? utf8::cut(text_member(record, "recipe"), 400) : ""},
      {"mine", mine},
      {"on", std::find(off.begin(), off.end(), id) == off.end()},
  };
}

// A secret in the title or a trigger is kept out like one in the recipe.
bool holds_secret(const SkillFile& skill) {
  if (looks_like_secret(skill.title) || looks_like_secret(skill.recipe)) return true;
  return std::any_of(skill.when.begin(), skill.when.end(),
                     [](const std::string& t) { return looks_like_secret(t); });
}

Result<SkillFile> complete(std::string_view name, std::string_view raw) {
  std::string text = utf8::trim(utf8::make_valid(raw));
  if (text.size() < 12 || text.size() > 20000) return fail(kSkillNotASkill);
  auto read = read_skill_file(text);
  if (!read) return fail(kSkillNotASkill);
  SkillFile skill = std::move(*read);
  // The title is settled first, because the triggers may be made from it.
  if (utf8::trim(skill.title).empty()) skill.title = title_from_file_name(std::string(name));
  if (skill.when.empty()) skill.when = triggers_from_title(skill.title);
  if (skill.recipe.size() < 8) return fail(kSkillNotASkill);
  skill.title = utf8::cut(skill.title, 80);
  if (skill.when.size() > 12) skill.when.resize(12);
  skill.recipe = utf8::cut(skill.recipe, 4000);
  return skill;
}

}  // namespace

Status skill_add(Core& core, std::string_view name, std::string_view text) {
  MENTOVO_TRY(skill, complete(name, text));
  // Checked after completion, so a title taken from the file name is covered too, and the text
  // examined is the text that gets stored.
  if (holds_secret(*skill)) return fail(kSkillHasSecret);
  // The id comes from the whole title, before its cut to 80 characters.
  json record{{"id", own_skill_id(skill->title)},
              {"title", skill->title},
              {"when", skill->when},
              {"recipe", skill->recipe},
              {"mine", true}};
  bool stored = core.prefs.with([&](Config& c) {
    if (c.user_skills.size() >= kMaxOwnSkills) return false;
    std::string id = record["id"];
    // Erasing before inserting keeps one record per id and moves a skill that is added again to
    // the front.
    std::erase_if(c.user_skills, [&](const json& r) { return has_id(r, id); });
    c.user_skills.insert(c.user_skills.begin(), record);
    return true;
  });
  if (!stored) return fail(kSkillsFull);
  return save_prefs(core);
}

json skills_list(Core& core) {
  json views = json::array();
  // The preferences stay locked while the server's skills are read, so code that holds both locks
  // must take them in this order.
  auto prefs = core.prefs.lock();
  for (const auto& r : prefs->user_skills) views.push_back(view(r, true, prefs->skills_off));
  core.server_skills.with([&](const std::vector<json>& server) {
    for (const auto& r : server) views.push_back(view(r, false, prefs->skills_off));
  });
  return json{{"skills", std::move(views)}};
}

// An unknown id removes nothing, and the preferences are saved all the same. The switched-off list
// is not touched.
Status skill_remove(Core& core, std::string_view id) {
  core.prefs.with([&](Config& c) {
    std::erase_if(c.user_skills, [&](const json& r) { return has_id(r, id); });
  });
  return save_prefs(core);
}

Status skill_toggle(Core& core, std::string_view id, bool on) {
  core.prefs.with([&](Config& c) {
    std::erase(c.skills_off, std::string(id));
    if (!on) c.skills_off.push_back(utf8::cut(id, 60));
  });
  return save_prefs(core);
}

// Copies both lists first, so that the matching runs without holding either lock. The score is the
// number of triggers found anywhere in the question, ignoring case: for "weekly report on tax", a
// skill with "weekly report" and "tax" scores 2 and beats one with "report" alone.
std::optional<json> match_skill(Core& core, std::string_view question) {
  std::vector<json> own;
  std::vector<std::string> off;
  core.prefs.with([&](const Config& c) {
    own = c.user_skills;
    off = c.skills_off;
  });
  std::vector<json> candidates;
  for (auto& r : own) {
    if (!is_off(off, r)) candidates.push_back(std::move(r));
  }
  core.server_skills.with([&](const std::vector<json>& server) {
    for (const auto& r : server) {
      if (!is_off(off, r)) candidates.push_back(r);
    }
  });

  std::string q = utf8::lower(question);
  std::optional<json> best;
  int best_score = 0;
  for (auto& r : candidates) {
    int score = 0;
    auto when = r.is_object() ? r.find("when") : r.end();
    if (r.is_object() && when != r.end() && when->is_array()) {
      for (const auto& t : *when) {
        // An empty trigger would be found in every question, so it does not count.
        if (t.is_string() && !t.get<std::string>().empty() &&
            q.find(utf8::lower(t.get<std::string>())) != std::string::npos) {
          ++score;
        }
      }
    }
    // A tie keeps the earlier candidate, which puts own skills before the server's. A score of 0
    // never wins, so the result may be empty.
    if (score > best_score) {
      best_score = score;
      best = std::move(r);
    }
  }
  return best;
}

}  // namespace mentovo
