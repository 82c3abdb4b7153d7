#pragma once
// Natural speech: one sentence spoken by a server voice, relayed to the page
// as a data URL it can play.

#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class Core;

// "data:{type};base64,{audio}"; fails with "voice {status}" when the server
// refuses or answers with something that is not audio, and with the HTTP
// client's text when it cannot be reached.
Result<std::string> speak_natural(Core& core, const std::string& text, const std::string& voice);

// The reply's audio type without parameters: the header's when it names
// audio, else the type the body's first bytes show; none when the reply is
// not audio (an error page, JSON), whatever its header says.
std::optional<std::string> speech_audio_type(std::string_view content_type, std::string_view body);

}  // namespace mentovo
