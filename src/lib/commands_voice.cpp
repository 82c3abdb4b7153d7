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
  auto audio = c.args.string("audio");
  if (!audio) return fail(audio.error());
  auto mime = c.args.string("mime");
  if (!mime) return fail(mime.error());
  auto seconds = c.args.number("seconds");
  if (!seconds) return fail(seconds.error());
  return decode_voice_clip(*audio, std::move(*mime), *seconds);
}

Result<json> transcribe_command(CommandContext& c) {
  auto notes = c.args.optional_boolean("notes");
  if (!notes) return fail(notes.error());
  auto clip = clip_argument(c);
  if (!clip) return fail(clip.error());
  auto text = transcribe_clip(*c.core, *clip, notes->value_or(false));
  if (!text) return fail(text.error());
  return json(*text);
}

Result<json> dictate_command(CommandContext& c) {
  auto clip = clip_argument(c);
  if (!clip) return fail(clip.error());
  auto typed = dictate(*c.core, c.services->ask.screen, *clip);
  if (!typed) return fail(typed.error());
  return json(*typed);
}

}  // namespace

void add_voice_commands(CommandTable& table) {
  table.push_back({"transcribe", CommandKind::kAsync, transcribe_command});
  table.push_back({"dictate", CommandKind::kAsync, dictate_command});
}

}  // namespace mentovo
