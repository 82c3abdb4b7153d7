#include "ai/transcribe_audio.hpp"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "ai/server_call.hpp"
#include "ai/server_errors.hpp"
#include "ai/server_paths.hpp"
#include "util/bounded_json.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr const char* kVocabularyHint =
    "Mentovo, KARV, Excel, Word, PowerPoint, Canva, CapCut, Chrome, YouTube, Gmail";

bool token_char(char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

// Consumes a run of token characters; false when there is none.
bool token(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && token_char(s[n])) ++n;
  s.remove_prefix(n);
  return n > 0;
}

void spaces(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

bool quoted(std::string_view& s) {
  if (s.empty() || s.front() != '"') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\') {
      if (++i >= s.size()) return false;
      continue;
    }
    if (c == '"') {
      s.remove_prefix(i + 1);
      return true;
    }
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return false;
}

}  // namespace

bool is_media_type(std::string_view s) {
  if (!token(s) || s.empty() || s.front() != '/') return false;
  s.remove_prefix(1);
  if (!token(s)) return false;
  for (;;) {
    spaces(s);
    if (s.empty()) return true;
    if (s.front() != ';') return false;
    s.remove_prefix(1);
    spaces(s);
    if (!token(s) || s.empty() || s.front() != '=') return false;
    s.remove_prefix(1);
    if (!token(s) && !quoted(s)) return false;
  }
}

std::string upload_file_name(std::string_view mime) {
  std::string_view type = mime.substr(0, mime.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  std::string lower = utf8::lower(type);
  // WebKitGTK records MP4 audio; a .webm name would make the server misread it.
  return lower == "audio/mp4" || lower == "audio/x-m4a" ? "voice.m4a" : "voice.webm";
}

std::string seconds_field(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

ServerCall transcription_call(std::string_view audio, const std::string& mime, double seconds,
                              std::string prompt) {
  ServerCall call;
  call.path = std::string(paths::kTranscriptions);
  call.credential = Credential::kBearer;
  call.timeout = timeouts::kDefault;
  call.form = {
      {"file", std::string(audio), upload_file_name(mime), mime},
      {"seconds", seconds_field(seconds), std::nullopt, std::nullopt},
      {"prompt", std::move(prompt), std::nullopt, std::nullopt},
  };
  return call;
}

Result<std::string> transcribe_audio(ServerClient& server, std::string_view audio,
                                     const std::string& mime, double seconds, bool notes) {
  if (!is_media_type(mime)) return fail(kInvalidMediaType);
  ServerCall call = transcription_call(audio, mime, seconds, kVocabularyHint);
  if (notes) call.extra_headers.push_back("x-qev-notes: 1");
  MENTOVO_TRY(reply, call_server(server, call));
  if (reply->status != 200) {
    return fail(server_error_message(static_cast<std::uint16_t>(reply->status), reply->body));
  }
  auto value = parse_outside_json(reply->body);
  if (value.is_object()) {
    auto text = value.find("text");
    if (text != value.end() && text->is_string()) return utf8::trim(text->get<std::string>());
  }
  return std::string();
}

}  // namespace mentovo
