// Commands of voice input: a recorded clip turned into text, or typed into
// the user's window.

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "input/dictation.hpp"
#include "input/voice_clip.hpp"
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

}  // namespace

void add_voice_commands(CommandTable& table) {
  table.push_back({"transcribe", CommandKind::kAsync, transcribe_command});
  table.push_back({"dictate", CommandKind::kAsync, dictate_command});
}

}  // namespace mentovo
