#pragma once
// Dictation: what the user said is typed into the window they were working
// in; a dictation that begins with a wake phrase is an instruction, and a
// fast model writes the text to type.

#include <optional>
#include <string>

#include "input/voice_clip.hpp"
#include "screen/look/look_at_window.hpp"
#include "util/result.hpp"

namespace mentovo {

class Core;

inline constexpr const char* DICTATION_PROMPT =
    "You write text that will be typed into the text box the user is focused on (email, chat, "
    "doc, form, terminal). Use the screenshot for context (who they reply to, what the thread "
    "says). Match the user's instruction and their usual tone; sound like a real person. Reply "
    "ONLY with the exact text to type: no quotes, no preamble, no markdown.";

// The typed text; empty when nothing was heard. Without screen services
// nothing is looked at or brought to the front. The mood is "idle" again
// when it returns, whatever happened.
Result<std::string> dictate(Core& core, const std::optional<ScreenServices>& screen,
                            const VoiceClip& clip);

}  // namespace mentovo
