#pragma once
// Learning a skill by watching the user do a task once: a frame of the
// window they work in every few seconds, then the server writes the steps.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "screen/look/look_at_window.hpp"
#include "util/result.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kSkillNotWritten = "Mentovo could not write that skill right now.";

// {jpeg, title, app}, or {skip: "no window" | "own" | "private" | "minimised"}.
Result<nlohmann::json> skill_frame(Core& core, const ScreenServices& screen);

// The server's proposed skill for the frames, passed on unchanged.
Result<nlohmann::json> skill_learn(Core& core, const nlohmann::json& frames,
                                   const std::optional<std::string>& note);

}  // namespace mentovo
