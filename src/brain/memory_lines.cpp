/*
 * Splits stored lines into category and fact, and uses that split to choose lines for a prompt and
 * to shape items for the server. Nothing here changes the preferences.
 */
#include "brain/memory_lines.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::array<std::string_view, 5> kCategories{"Profile", "Preference", "Work", "People",
                                                      "Notes"};
constexpr std::size_t kPromptLines = 12;

}  // namespace

MemoryLine memory_category(std::string_view line) {
  for (std::string_view category : kCategories) {
    // The size test makes the colon lookup valid. "Work: at a bank" splits, while "Workshop:
    // Monday" and "work: at a bank" stay whole as notes.
    if (line.size() > category.size() && line.starts_with(category) &&
        line[category.size()] == ':') {
      return {std::string(category), utf8::trim(line.substr(category.size() + 1))};
    }
  }
  return {"Notes", utf8::trim(line)};
}

std::vector<std::string> memory_for_prompt(Core& core) {
  return core.prefs.with([](const Config& c) {
    std::vector<std::string> out;
    if (!utf8::trim(c.mem_summary).empty()) out.push_back(c.mem_summary);
    // Counts lines looked at, not lines kept: if 3 of the newest 12 are in the summary, 9 are
    // returned and no older ones fill the gap.
    std::size_t looked = 0;
    for (auto it = c.memory.rbegin(); it != c.memory.rend() && looked < kPromptLines;
         ++it, ++looked) {
      // Lines the summary already says are left out but still count.
      if (c.mem_summary.find(memory_category(*it).text) != std::string::npos) continue;
      out.push_back(*it);
    }
    return out;
  });
}

nlohmann::json memory_items_json(const std::vector<std::string>& lines) {
  auto items = nlohmann::json::array();
  for (const auto& line : lines) {
    MemoryLine m = memory_category(line);
    items.push_back({{"type", std::move(m.category)}, {"title", std::move(m.text)}});
  }
  return items;
}

}  // namespace mentovo
