#pragma once
// Hands-free clips: one utterance uploaded for transcription, marked as a
// wake-word clip so that the server says whether the wake phrase was heard.

#include <nlohmann/json_fwd.hpp>

#include "input/voice_clip.hpp"
#include "util/result.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kWakeVocabulary =
    "Hey QEV, Mentovo, KARV, Excel, Word, Canva, CapCut, Chrome, YouTube, Gmail";
inline constexpr double kWakeClipMaxSeconds = 20;

// The server's JSON reply unchanged ({woke, text} by contract), or
// {"text": ""} when the reply is not JSON.
Result<nlohmann::json> listen_clip(Core& core, const VoiceClip& clip, bool wake);

}  // namespace mentovo
