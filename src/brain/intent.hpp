#pragma once
// Fixed word tests that pick the road of a question where a cheap test is
// enough. Pure functions of the text.

#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

// The user asks the assistant to act rather than answer.
bool wants_do_it(std::string_view question);
// The question opens with "think it through".
bool wants_think(std::string_view question);
bool wants_drawing(std::string_view question);
bool wants_summary(std::string_view question);

// The video title of a browser window showing a video page, without a
// leading notification counter; at most 200 characters.
std::optional<std::string> youtube_title(std::string_view window_title);

// The search words after a research opening, in the letter case typed.
std::optional<std::string> research_query(std::string_view question);

// The request after a "code:" opening.
std::optional<std::string> code_question(std::string_view question);

}  // namespace mentovo
