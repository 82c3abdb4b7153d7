/*
 * Reads a skill file into a title, trigger phrases and a recipe, and derives what can stand in for
 * missing parts: a title from the file name and triggers from the title. A leading '{' selects the
 * JSON form, anything else is read line by line as text. Parts that are not found stay empty, so
 * the caller decides whether to fill them in or refuse the file.
 */
#include "core/skill_file.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "util/bounded_json.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

// Drops one '\r' before each '\n'. Text that ends in a newline gives a last empty line, and empty
// text gives a single empty line.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) return lines;
    start = nl + 1;
  }
}

// No value means that this is not a trigger line; an empty list means that it is one without
// triggers. "When: Invoice, , Tax" gives "invoice" and "tax".
std::optional<std::vector<std::string>> trigger_line(std::string_view line) {
  std::string low = utf8::lower(utf8::trim(line));
  if (low.size() < 5 || !(low.starts_with("when:") || low.starts_with("bila:"))) {
    return std::nullopt;
  }
  std::vector<std::string> triggers;
  std::string_view rest = std::string_view(low).substr(5);
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = rest.find(',', start);
    std::string piece =
        utf8::trim(rest.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (!piece.empty()) triggers.push_back(piece);
    if (comma == std::string_view::npos) return triggers;
    start = comma + 1;
  }
}

SkillFile read_text_form(std::string_view text) {
  SkillFile skill;
  auto lines = lines_of(text);
  std::vector<std::string> recipe;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string head = utf8::trim(lines[i]);
    if (i == 0 && head.starts_with('#')) {
      // For a line of nothing but '#' the search finds no position; taking the size instead gives
      // an empty title, where substr would throw.
      std::size_t hashes = std::min(head.find_first_not_of('#'), head.size());
      skill.title = utf8::trim(std::string_view(head).substr(hashes));
      continue;
    }
    if (auto triggers = trigger_line(lines[i])) {
      skill.when = std::move(*triggers);
      continue;
    }
    recipe.push_back(lines[i]);
  }
  std::string joined;
  for (std::size_t i = 0; i < recipe.size(); ++i) {
    if (i) joined += '\n';
    joined += recipe[i];
  }
  skill.recipe = utf8::trim(joined);
  return skill;
}

// Only text that does not parse gives no value; a missing or mistyped member just leaves its part
// empty.
std::optional<SkillFile> read_json_form(std::string_view text) {
  auto doc = parse_outside_json(text);
  if (doc.is_discarded()) return std::nullopt;
  SkillFile skill;
  if (!doc.is_object()) return skill;
  if (auto t = doc.find("title"); t != doc.end() && t->is_string()) skill.title = *t;
  if (auto w = doc.find("when"); w != doc.end() && w->is_array()) {
    for (const auto& e : *w) {
      if (e.is_string()) skill.when.push_back(e);
    }
  }
  // "steps" counts only when "recipe" is missing or not a string; an empty "recipe" string still
  // wins.
  if (auto r = doc.find("recipe"); r != doc.end() && r->is_string()) {
    skill.recipe = *r;
  } else if (auto s = doc.find("steps"); s != doc.end() && s->is_string()) {
    skill.recipe = *s;
  }
  return skill;
}

void strip_endings(std::string& name, std::string_view ending) {
  while (name.ends_with(ending)) name.resize(name.size() - ending.size());
}

}  // namespace

std::optional<SkillFile> read_skill_file(std::string_view text) {
  if (text.starts_with('{')) return read_json_form(text);
  return read_text_form(text);
}

// The order of the endings matters: "plan.txt.md" becomes "plan", but "plan.md.txt" becomes
// "plan.md".
std::string title_from_file_name(std::string name) {
  strip_endings(name, ".md");
  strip_endings(name, ".txt");
  strip_endings(name, ".json");
  for (char& c : name) {
    if (c == '_' || c == '-') c = ' ';
  }
  return name;
}

// Words of up to three bytes are dropped before pairing, so "Write the weekly report" gives "write
// weekly" and "weekly report". With fewer than two words left, the whole title in lower case is
// the one trigger.
std::vector<std::string> triggers_from_title(std::string_view title) {
  std::string low = utf8::lower(title);
  std::vector<std::string> kept;
  for (auto& word : utf8::split_words(low)) {
    if (word.size() > 3) kept.push_back(std::move(word));
  }
  std::vector<std::string> triggers;
  for (std::size_t i = 1; i < kept.size(); ++i) triggers.push_back(kept[i - 1] + " " + kept[i]);
  if (triggers.empty()) triggers.push_back(low);
  return triggers;
}

// Other characters are dropped before the split, so they join their neighbours: "E-mail report:
// Q3" gives "my-email-report-q3". The slug is plain ASCII by then, so the cut at 40 cannot split a
// character.
std::string own_skill_id(std::string_view title) {
  std::string kept;
  for (char c : utf8::lower(title)) {
    bool ascii_alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (ascii_alnum || c == ' ') kept += c;
  }
  std::string slug;
  for (const auto& piece : utf8::split_words(kept)) {
    if (!slug.empty()) slug += '-';
    slug += piece;
  }
  return "my-" + slug.substr(0, 40);
}

}  // namespace mentovo
