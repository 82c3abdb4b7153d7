#pragma once
// Own skills (in the preferences, at most 40, newest first) and the
// server's skills (in memory), with the user's switched-off list.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kSkillNotASkill =
    "That file doesn't look like a skill. Give it a title and the steps Mentovo should follow.";
inline constexpr const char* kSkillHasSecret =
    "That skill seems to contain a key or password, so it wasn't added.";
inline constexpr const char* kSkillsFull = "Up to 40 of your own skills.";

// Adds or replaces an own skill made from a skill file.
Status skill_add(Core& core, std::string_view name, std::string_view text);

// {skills: [{id, title, when, recipe, mine, on}]}, own skills first.
nlohmann::json skills_list(Core& core);

// Both change the preferences and save them; a failed save is the failure.
Status skill_remove(Core& core, std::string_view id);
Status skill_toggle(Core& core, std::string_view id, bool on);

// The enabled skill whose triggers best match the question, if any.
std::optional<nlohmann::json> match_skill(Core& core, std::string_view question);

}  // namespace mentovo
