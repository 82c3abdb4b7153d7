#pragma once
// The kind of audio a file's first bytes show, for replies whose header does
// not say.

#include <optional>
#include <string_view>

namespace mentovo {

// The media type of MP3, AAC, WAV, Ogg, FLAC, WebM or MP4 audio; none for
// anything else (a page of HTML, JSON, an empty body).
std::optional<std::string_view> audio_type_of_bytes(std::string_view bytes);

}  // namespace mentovo
