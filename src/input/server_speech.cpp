#include "input/server_speech.hpp"

#include <cctype>
#include <nlohmann/json.hpp>

#include "ai/http_client.hpp"
#include "ai/server_call.hpp"
#include "ai/server_paths.hpp"
#include "ai/transcribe_audio.hpp"
#include "core/core.hpp"
#include "input/audio_magic.hpp"
#include "util/base64.hpp"

namespace mentovo {
namespace {

bool visible_or_tab(char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); }

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The header's type when it is a plain "audio/subtype".
std::optional<std::string> declared_audio_type(std::string_view content_type) {
  for (char c : content_type) {
    if (!visible_or_tab(c)) return std::nullopt;
  }
  std::string_view type = trim_blanks(content_type.substr(0, content_type.find(';')));
  // The type lands inside a data URL: a comma or a parameter there would
  // change where the page thinks the audio starts.
  if (type.empty() || !is_media_type(type) || type.find(',') != std::string_view::npos) {
    return std::nullopt;
  }
  constexpr std::string_view kAudio = "audio/";
  if (type.size() <= kAudio.size()) return std::nullopt;
  for (std::size_t i = 0; i < kAudio.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(type[i])) != kAudio[i]) return std::nullopt;
  }
  return std::string(type);
}

}  // namespace

std::optional<std::string> speech_audio_type(std::string_view content_type, std::string_view body) {
  if (auto declared = declared_audio_type(content_type)) return declared;
  if (auto shown = audio_type_of_bytes(body)) return std::string(*shown);
  return std::nullopt;
}

Result<std::string> speak_natural(Core& core, const std::string& text, const std::string& voice) {
  ServerCall call;
  call.path = std::string(paths::kVoice);
  call.credential = Credential::kApiKey;
  call.timeout = timeouts::kVoice;
  call.json_body = nlohmann::json{{"text", text}, {"voice", voice}}.dump();
  BufferSink sink;
  MENTOVO_TRY(outcome, exchange_with_server(*core.server, call, sink));
  if (outcome->kind == HttpOutcome::kNoHead) return fail(outcome->error);
  const long status = sink.reply.status;
  if (status < 200 || status > 299) return fail("voice " + std::to_string(status));
  if (outcome->kind == HttpOutcome::kBodyFailed) return fail(outcome->error);
  const auto& bytes = sink.reply.body;
  auto type = speech_audio_type(sink.reply.content_type, bytes);
  if (!type) return fail("voice " + std::to_string(status));
  std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size());
  return "data:" + *type + ";base64," + base64_encode(raw);
}

}  // namespace mentovo
