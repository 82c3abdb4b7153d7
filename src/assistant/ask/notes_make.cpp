/*
 * Turns a transcript into one chat request, refusing a too short one before usage is reported or
 * the server is called.
 */
#include "assistant/ask/notes_make.hpp"

#include "ai/chat_request.hpp"
#include "ai/stream_chat.hpp"
#include "brain/prompt_texts.hpp"
#include "core/core.hpp"
#include "core/usage_report.hpp"
#include "util/utf8.hpp"

namespace mentovo {

Result<std::string> notes_make(Core& core, std::string_view transcript) {
  std::string cut = utf8::cut(utf8::make_valid(transcript), 120000);
  // Trimming serves only this check: 40 spaces are refused, but accepted text keeps its outer
  // whitespace.
  if (utf8::trim(cut).size() < 40) return fail(kNotEnoughSpeech);
  report_usage(core, "notes", "make");
  ChatRequest request;
  request.model = "claude-haiku-5-5";
  request.effort = "low";
  request.max_tokens = 3000;
  request.system = std::string(notes_text);
  request.content = nlohmann::json::array({{{"type", "text"}, {"text", cut}}});
  return stream_chat(*core.server, request);
}

}  // namespace mentovo
