#pragma once
// Natural speech: one sentence spoken by a server voice, relayed to the page
// as a data URL it can play.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class Core;

// "data:{type};base64,{audio}"; fails with "voice {status}" when the server
// refuses and with the HTTP client's text when it cannot be reached.
Result<std::string> speak_natural(Core& core, const std::string& text, const std::string& voice);

// The reply's media type without parameters; "audio/mpeg" when the header is
// missing or is not a plain "type/subtype".
std::string speech_media_type(std::string_view content_type);

}  // namespace mentovo
