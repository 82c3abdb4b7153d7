#pragma once
// The functions that fill in the fixed prompt texts. All are pure: they take
// text and numbers and return a new text. Lengths count Unicode characters.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mentovo {

struct ChatPair;
struct PlatformWords;

// `text` with the platform's words in place of "{os}", "{super_key}" and
// "{creations}".
std::string with_platform_words(std::string_view text, const PlatformWords& words);

// System text of a question; without screen it ends with the no-screenshot
// line. The caller appends the thinking style, the skill note, the connector
// tools and the code mode text.
std::string system_prompt(const std::vector<std::string>& memory, bool screen,
                          const PlatformWords& words);

// The remembered facts as one sentence, or "" without any.
std::string memory_block(const std::vector<std::string>& memory);

// The matched skill as a note for the system text; "" without a record that
// has a text id and a text recipe.
std::string skill_note(const std::optional<nlohmann::json>& skill);

// "(earlier) User/You" lines of the last 3 pairs, oldest first.
std::string history_text(const std::vector<ChatPair>& history);

// User text of a question sent with a window shot. `elements` is "(none)"
// when the window listed none; `history` comes from history_text.
std::string screen_turn_text(std::string_view question, std::string_view app,
                             std::string_view title, std::uint32_t width, std::uint32_t height,
                             std::string_view elements, std::string_view history);

// User text of one round of the do-it agent.
std::string agent_context_text(std::string_view goal, std::string_view done, std::string_view app,
                               std::string_view title, std::uint32_t width, std::uint32_t height,
                               std::string_view elements);

// User text of the locator, for a whole shot or a zoomed crop.
std::string locator_step_text(bool zoomed, std::uint32_t width, std::uint32_t height,
                              std::string_view step, std::string_view label,
                              std::string_view elements);

// User text asking for one level (1 to 3) of a course.
std::string lesson_level_text(std::string_view topic, std::int64_t level,
                              const std::vector<std::string>& covered);

std::string lesson_system_prompt();
std::string studio_system_prompt(const std::vector<std::string>& memory);

// User text of a studio explanation; an empty question asks to explain.
std::string explain_area_question(std::string_view question, std::uint32_t width,
                                  std::uint32_t height);

// User text asking for chapter `index` (0-based) of an episode.
std::string step_list_text(std::string_view question, std::string_view episode,
                           const std::vector<std::string>& titles, std::size_t index,
                           std::string_view brief);

// "{n}. {title}\n" per title, the line at `current` marked "  <- THIS ONE".
std::string numbered_titles(const std::vector<std::string>& titles, std::size_t current);

// System text of one episode chapter: the persona and the 3D and 2D scene
// formats of the reply contract.
std::string episode_chapter_prompt();

// System text of a background helper job of kind "ideas", "summary", "plan"
// or "write" (exact); none for any other kind.
std::optional<std::string> helper_system_text(std::string_view kind);

}  // namespace mentovo
