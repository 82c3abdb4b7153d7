#include "input/server_speech.hpp"

#include <nlohmann/json.hpp>

#include "ai/http_client.hpp"
#include "ai/server_call.hpp"
#include "ai/server_paths.hpp"
#include "ai/transcribe_audio.hpp"
#include "core/core.hpp"
#include "util/base64.hpp"

namespace mentovo {
namespace {

constexpr std::string_view kDefaultType = "audio/mpeg";

bool visible_or_tab(char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); }

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string speech_media_type(std::string_view content_type) {
  for (char c : content_type) {
    if (!visible_or_tab(c)) return std::string(kDefaultType);
  }
  std::string_view type = trim_blanks(content_type.substr(0, content_type.find(';')));
  // The type lands inside a data URL: a comma or a parameter there would
  // change where the page thinks the audio starts.
  if (type.empty() || !is_media_type(type) || type.find(',') != std::string_view::npos) {
    return std::string(kDefaultType);
  }
  return std::string(type);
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
  std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size());
  return "data:" + speech_media_type(sink.reply.content_type) + ";base64," + base64_encode(raw);
}

}  // namespace mentovo
