#pragma once
// Speech to text through POST {base}/openai/v1/audio/transcriptions.

#include <string>
#include <string_view>

#include "ai/server_call.hpp"
#include "util/result.hpp"

namespace mentovo {

class ServerClient;

inline constexpr const char* kInvalidMediaType = "The recording has an invalid media type.";

// The transcript, trimmed; empty text when the reply holds none. The MIME
// type must be a plain media type ("audio/webm;codecs=opus"), or nothing is sent.
Result<std::string> transcribe_audio(ServerClient& server, std::string_view audio,
                                     const std::string& mime, double seconds, bool notes);

// The multipart POST of one clip: the bytes, one-decimal seconds and the
// vocabulary `prompt`, with a bearer credential. The MIME type must pass
// `is_media_type`.
ServerCall transcription_call(std::string_view audio, const std::string& mime, double seconds,
                              std::string prompt);

// "type/subtype" with optional "; name=value" parameters, visible ASCII only.
bool is_media_type(std::string_view mime);

// The "seconds" field: exactly one decimal.
std::string seconds_field(double seconds);
// "voice.m4a" for MP4 audio, else "voice.webm".
std::string upload_file_name(std::string_view mime);

}  // namespace mentovo
