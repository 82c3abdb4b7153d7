// Commands of voice: a recorded clip turned into text, typed into the user's
// window or heard for the wake phrase; a sentence spoken by a server voice.

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "input/dictation.hpp"
#include "input/server_speech.hpp"
#include "input/voice_clip.hpp"
#include "input/wake_clip.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

Result<VoiceClip> clip_argument(CommandContext& c) {
  MENTOVO_TRY(audio, c.args.string("audio"));
  MENTOVO_TRY(mime, c.args.string("mime"));
  MENTOVO_TRY(seconds, c.args.number("seconds"));
  return decode_voice_clip(*audio, std::move(*mime), *seconds);
}

Result<json> transcribe_command(CommandContext& c) {
  MENTOVO_TRY(notes, c.args.optional_boolean("notes"));
  MENTOVO_TRY(clip, clip_argument(c));
  MENTOVO_TRY(text, transcribe_clip(*c.core, *clip, notes->value_or(false)));
  return json(*text);
}

Result<json> dictate_command(CommandContext& c) {
  MENTOVO_TRY(clip, clip_argument(c));
  MENTOVO_TRY(typed, dictate(*c.core, c.services->ask.screen, *clip));
  return json(*typed);
}

// A missing or null `wake` marks the clip as a wake-word clip.
Result<json> listen_clip_command(CommandContext& c) {
  MENTOVO_TRY(wake, c.args.optional_boolean("wake"));
  MENTOVO_TRY(clip, clip_argument(c));
  return listen_clip(*c.core, *clip, wake->value_or(true));
}

Result<json> speak_natural_command(CommandContext& c) {
  MENTOVO_TRY(text, c.args.string("text"));
  MENTOVO_TRY(voice, c.args.string("voice"));
  MENTOVO_TRY(audio, speak_natural(*c.core, *text, *voice));
  return json(*audio);
}

}  // namespace

void add_voice_commands(CommandTable& table) {
  table.push_back({"transcribe", CommandKind::kAsync, transcribe_command});
  table.push_back({"dictate", CommandKind::kAsync, dictate_command});
  table.push_back({"listen_clip", CommandKind::kAsync, listen_clip_command});
  table.push_back({"speak_natural", CommandKind::kAsync, speak_natural_command});
}

}  // namespace mentovo
