#pragma once
// The fixed texts that steer the model. Each is UTF-8 and fixed for the life
// of the program; the builders in prompt_builders.hpp fill them in. The
// platform's words go where "{os}", "{super_key}" and "{creations}" stand
// (with_platform_words).

#include <string_view>

namespace mentovo {

// Who the assistant is; the first part of most system texts.
extern const std::string_view persona_text;

// The reply contract of a question: <say> and <json>, the modes, the JSON
// keys and the scene formats. The chapter prompt takes the slice from
// scene_section_mark up to overlay_section_mark.
extern const std::string_view reply_format_text;
extern const std::string_view scene_section_mark;    // "SCENE (only for draw)"
extern const std::string_view overlay_section_mark;  // "ON-SCREEN 3D"

// Appended to the system text of a question sent without a window shot.
extern const std::string_view no_screenshot_text;

// Appended to the system text of a question that begins with "code:".
extern const std::string_view code_mode_text;

// Follows persona_text in the request that speaks a connector result.
extern const std::string_view connector_answer_text;

extern const std::string_view lesson_rules_text;
extern const std::string_view studio_rules_text;
// The whole system text of a handwriting reading.
extern const std::string_view handwriting_text;

// Holds one "{}" where the scene slice of reply_format_text goes.
extern const std::string_view chapter_rules_text;

extern const std::string_view locator_text;
extern const std::string_view hands_text;
extern const std::string_view dictation_text;
extern const std::string_view daily_card_text;
extern const std::string_view notes_text;

// Background helper jobs: the frame holds one "{}" for the job text.
extern const std::string_view helper_frame_text;
extern const std::string_view helper_ideas_text;
extern const std::string_view helper_summary_text;
extern const std::string_view helper_plan_text;
extern const std::string_view helper_write_text;

}  // namespace mentovo
