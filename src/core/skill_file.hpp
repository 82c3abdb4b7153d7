#pragma once
// Reading a skill file: a JSON object, or text with a "# title" line,
// "when:" / "bila:" trigger lines and the recipe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mentovo {

struct SkillFile {
  std::string title;
  std::vector<std::string> when;
  std::string recipe;
};

// Empty when a JSON file does not parse. `text` is already trimmed.
std::optional<SkillFile> read_skill_file(std::string_view text);

// A title from the file name: without .md, .txt and .json endings, with
// '_' and '-' as blanks.
std::string title_from_file_name(std::string name);

// Neighbouring pairs of the title's longer words, or the whole title.
std::vector<std::string> triggers_from_title(std::string_view title);

// "my-" and the slug of the title.
std::string own_skill_id(std::string_view title);

}  // namespace mentovo
