/*
 * Assembles the texts sent to the model from fixed prompt pieces and the caller's values. System
 * texts start with the persona and add the rules of their job, except the helper texts, which fill
 * a frame of their own. Turn texts describe the current screen, lesson or chapter. The functions
 * read only their arguments and the fixed texts, so the caller gathers memory, history and element
 * lists beforehand.
 */
#include "brain/prompt_builders.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "brain/prompt_texts.hpp"
#include "core/core.hpp"
#include "platform/platform_words.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kRecipeChars = 1500;
constexpr std::size_t kHistoryPairs = 3;
constexpr std::size_t kTopicChars = 200;
constexpr std::size_t kEpisodeQuestionChars = 300;
constexpr std::string_view kThisOne = "  <- THIS ONE";

// The separator goes only between items: one item comes back unchanged and an empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(items[i]);
  }
  return out;
}

// The template with its first "{}" replaced by `value`.
std::string fill_hole(std::string_view text, std::string_view value) {
  const std::size_t hole = text.find("{}");
  if (hole == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, hole));
  // Text behind the hole and the inserted value are not searched again, so a "{}" inside either
  // one stays as it is.
  out.append(value).append(text.substr(hole + 2));
  return out;
}

// A missing member and one that is not a string both read as empty, which lets skill_note test
// them in one way.
std::string text_member(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// The caller clamps n to 1..3, so the default branch means level 3.
std::string_view level_description(std::int64_t n) {
  switch (n) {
    case 1:
      return "basics: what it is, why it matters, the first simple use";
    case 2:
      return "intermediate: how to use it well, common mistakes and how to avoid them";
    default:
      return "advanced: real-world application, best practice, how experts use it, a mini "
             "project";
  }
}

}  // namespace

std::string memory_block(const std::vector<std::string>& memory) {
  // Returning nothing for an empty memory keeps the heading from standing there without facts.
  if (memory.empty()) return {};
  return "\nWhat you remember about this user (use it naturally, never recite it): " +
         joined(memory, "; ");
}

std::string with_platform_words(std::string_view text, const PlatformWords& words) {
  // Holds pointers into words, so the values are not copied; they are needed only during this
  // call.
  const std::array<std::pair<std::string_view, const std::string*>, 3> marks{
      {{"{os}", &words.os},
       {"{super_key}", &words.super_key},
       {"{creations}", &words.creations_folder}}};
  // One pass from left to right: inserted values are never scanned, so a folder name containing
  // "{os}" is not replaced in turn.
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = text.find('{', at);
    if (next == std::string_view::npos) break;
    out.append(text.substr(at, next - at));
    auto mark = std::find_if(marks.begin(), marks.end(),
                             [&](const auto& m) { return text.substr(next).starts_with(m.first); });
    if (mark == marks.end()) {
      // An unknown brace is ordinary text, such as JSON in a prompt. Only the brace is consumed
      // and scanning resumes right after it, so "{x} {os}" keeps "{x}" and still fills in the
      // second mark.
      out.push_back('{');
      at = next + 1;
    } else {
      out.append(*mark->second);
      at = next + mark->first.size();
    }
  }
  // Copies the tail after the last brace, or the whole text when it has none.
  if (at < text.size()) out.append(text.substr(at));
  return out;
}

std::string system_prompt(const std::vector<std::string>& memory, bool screen,
                          const PlatformWords& words) {
  std::string text(persona_text);
  text.append(memory_block(memory))
      .append("\n\n")
      .append(with_platform_words(reply_format_text, words));
  if (!screen) text.append(no_screenshot_text);
  return text;
}

std::string skill_note(const std::optional<nlohmann::json>& skill) {
  if (!skill || !skill->is_object()) return {};
  const std::string id = text_member(*skill, "id");
  const std::string title = text_member(*skill, "title");
  const std::string recipe = text_member(*skill, "recipe");
  // Id and recipe are required, the title is not: without one the note is still made.
  if (id.empty() || recipe.empty()) return {};
  return "\nKARV SKILL that may match (id \"" + id + "\", " + title +
         "). Follow it only if it fits what the user asked:\n" + utf8::cut(recipe, kRecipeChars);
}

std::string history_text(const std::vector<ChatPair>& history) {
  // Taking the smaller number first keeps the unsigned subtraction from wrapping. Five pairs give
  // 5 - 3 = 2, so pairs 2, 3 and 4 are written, oldest first; a single pair gives 0.
  const std::size_t first = history.size() - std::min(history.size(), kHistoryPairs);
  std::string out;
  for (std::size_t i = first; i < history.size(); ++i) {
    out.append("(earlier) User: ").append(history[i].question).append("\n");
    out.append("(earlier) You: ").append(history[i].answer).append("\n");
  }
  return out;
}

std::string screen_turn_text(std::string_view question, std::string_view app,
                             std::string_view title, std::uint32_t width, std::uint32_t height,
                             std::string_view elements, std::string_view history) {
  std::string out = "App: ";
  out.append(app).append(" | Window: \"").append(title).append("\" | Screenshot ");
  out.append(std::to_string(width)).append("x").append(std::to_string(height)).append(" px\n");
  // History must arrive with its own line ends, as history_text makes it, or it would run into the
  // "User:" line.
  out.append(history).append("User: ").append(question).append("\n");
  out.append(
      "ELEMENTS (id|type|name|x,y,w,h in screenshot px; empty for web pages / custom-drawn "
      "apps):\n");
  out.append(elements);
  return out;
}

std::string agent_context_text(std::string_view goal, std::string_view done, std::string_view app,
                               std::string_view title, std::uint32_t width, std::uint32_t height,
                               std::string_view elements) {
  std::string out = "GOAL: ";
  out.append(goal).append("\nDone so far:\n").append(done);
  out.append("\nNow: app ").append(app).append(", window \"").append(title);
  out.append("\", screenshot ").append(std::to_string(width)).append("x");
  out.append(std::to_string(height)).append(" px.\nELEMENTS:\n").append(elements);
  return out;
}

std::string locator_step_text(bool zoomed, std::uint32_t width, std::uint32_t height,
                              std::string_view step, std::string_view label,
                              std::string_view elements) {
  // Width and height describe the picture being sent, so for a zoomed step they are the crop's
  // size, not the screen's.
  std::string out(zoomed ? "This is a ZOOMED-IN crop of the screen," : "Screenshot");
  out.append(" ").append(std::to_string(width)).append("x").append(std::to_string(height));
  out.append(" px. Find the thing for this step: ").append(step);
  out.append("\nIt should read or look like: \"").append(label).append("\"\nELEMENTS:\n");
  out.append(elements);
  return out;
}

std::string lesson_level_text(std::string_view topic, std::int64_t level,
                              const std::vector<std::string>& covered) {
  // Below 1 is taught as the first level, so the text always names a real one.
  const std::int64_t n = std::clamp<std::int64_t>(level, 1, 3);
  std::string out = "Topic: " + utf8::cut(topic, kTopicChars);
  out.append("\nLevel ").append(std::to_string(n)).append(" of 3 (");
  out.append(level_description(n)).append("). Teach ONLY this level.");
  if (!covered.empty()) {
    out.append(" Already covered (don't repeat): ").append(joined(covered, "; ")).append(".");
  }
  return out;
}

std::string lesson_system_prompt() {
  // Unlike the studio prompt, this one takes no memory, so lessons do not carry what is remembered
  // about the user.
  std::string text(persona_text);
  text.append(lesson_rules_text);
  return text;
}

std::string studio_system_prompt(const std::vector<std::string>& memory) {
  std::string text(persona_text);
  text.append(memory_block(memory)).append(studio_rules_text);
  return text;
}

std::string explain_area_question(std::string_view question, std::uint32_t width,
                                  std::uint32_t height) {
  std::string out = "Picture: " + std::to_string(width) + "x" + std::to_string(height) +
                    " px of the user's whiteboard.\n";
  // Only a truly empty question gets the default request; one made of spaces is passed on as
  // typed.
  if (question.empty()) {
    out.append("Explain what is here.");
  } else {
    out.append("The user asks: ").append(question);
  }
  return out;
}

std::string numbered_titles(const std::vector<std::string>& titles, std::size_t current) {
  std::string out;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    out.append(std::to_string(i + 1)).append(". ").append(titles[i]);
    // current counts from 0 while the printed numbers start at 1: current 1 marks the line that
    // begins with "2.". An index past the end marks no line.
    if (i == current) out.append(kThisOne);
    out.append("\n");
  }
  return out;
}

std::string step_list_text(std::string_view question, std::string_view episode,
                           const std::vector<std::string>& titles, std::size_t index,
                           std::string_view brief) {
  // The bounds check keeps an index past the list from reading outside it; the title is then
  // empty.
  const std::string title = index < titles.size() ? titles[index] : std::string();
  std::string out = "The user asked: " + utf8::cut(question, kEpisodeQuestionChars);
  out.append("\nEpisode: ").append(episode).append("\nChapters:\n");
  out.append(numbered_titles(titles, index));
  out.append("Write chapter ").append(std::to_string(index + 1)).append(" of ");
  out.append(std::to_string(titles.size())).append(": ").append(title).append("\n");
  out.append(brief);
  return out;
}

std::string episode_chapter_prompt() {
  const std::size_t found = reply_format_text.find(scene_section_mark);
  // Without the scene mark, the slice starts at the beginning of the reply format.
  const std::size_t start = found == std::string_view::npos ? 0 : found;
  // Searching from start matters: an overlay mark standing before the scene section could
  // otherwise put end below start, and the unsigned length would wrap.
  std::size_t end = reply_format_text.find(overlay_section_mark, start);
  if (end == std::string_view::npos) end = reply_format_text.size();
  const std::string_view slice = reply_format_text.substr(start, end - start);
  std::string text(persona_text);
  // The chapter rules get the scene section cut from the reply format itself, so a change to that
  // section reaches both prompts.
  text.append(fill_hole(chapter_rules_text, slice));
  return text;
}

std::optional<std::string> helper_system_text(std::string_view kind) {
  const std::array<std::pair<std::string_view, std::string_view>, 4> jobs{{
      {"ideas", helper_ideas_text},
      {"summary", helper_summary_text},
      {"plan", helper_plan_text},
      {"write", helper_write_text},
  }};
  for (const auto& [name, job] : jobs) {
    // The kind must match a name exactly; anything else falls through to nullopt and gets no
    // frame.
    if (name == kind) return fill_hole(helper_frame_text, job);
  }
  return std::nullopt;
}

}  // namespace mentovo
