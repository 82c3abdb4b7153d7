#pragma once
// The running tone values kept in the preferences: moved by every question
// and by the model's reading of it in every reply.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace mentovo {

class Core;

// Blends the question's tone into the running values. When the brain is on,
// sends the "brain" event and returns the "HOW YOU THINK" block to append to
// the system text; otherwise returns "". The values change either way and
// reach config.json with the next save.
std::string brain_for_question(Core& core, std::string_view question);

// Applies a reply's "read" {pace, warmth} member and saves the preferences.
// A reply without a "read" object changes and saves nothing.
void apply_reply_read(Core& core, const nlohmann::json& reply);

}  // namespace mentovo
