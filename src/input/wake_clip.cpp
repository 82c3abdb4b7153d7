#include "input/wake_clip.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ai/server_call.hpp"
#include "ai/server_errors.hpp"
#include "ai/transcribe_audio.hpp"
#include "core/core.hpp"
#include "util/bounded_json.hpp"

namespace mentovo {

Result<nlohmann::json> listen_clip(Core& core, const VoiceClip& clip, bool wake) {
  if (!is_media_type(clip.mime)) return fail(kInvalidMediaType);
  const double seconds = std::min(clip.seconds, kWakeClipMaxSeconds);
  ServerCall call = transcription_call(clip.bytes, clip.mime, seconds, kWakeVocabulary);
  if (wake) call.extra_headers.push_back("x-qev-wake: 1");
  MENTOVO_TRY(reply, call_server(*core.server, call));
  if (reply->status != 200) {
    return fail(server_error_message(static_cast<std::uint16_t>(reply->status), reply->body));
  }
  auto value = parse_outside_json(reply->body);
  if (value.is_discarded()) return nlohmann::json{{"text", ""}};
  return value;
}

}  // namespace mentovo
