#pragma once
// Memory lines ("Category: fact") kept in the preferences, and the forms they
// take in prompts and on the server.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace mentovo {

class Core;

struct MemoryLine {
  std::string category;  // Preference, Profile, Work, People or Notes
  std::string text;      // the fact after the category, trimmed
};

// A line without one of the five category words and a colon is a note.
MemoryLine memory_category(std::string_view line);

// The summary (when there is one) and up to 12 of the newest lines, newest
// first, leaving out lines the summary already says.
std::vector<std::string> memory_for_prompt(Core& core);

// [{"type": category, "title": text}, ...] for the server.
nlohmann::json memory_items_json(const std::vector<std::string>& lines);

}  // namespace mentovo
