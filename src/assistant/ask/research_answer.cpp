/*
 * Runs one web search, then sends the answer, its sources and done in that order, recording the
 * pair in the history before done.
 */
#include "assistant/ask/research_answer.hpp"

#include <nlohmann/json.hpp>

#include "ai/web_research.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "util/utf8.hpp"

namespace mentovo {

void research_answer(Core& core, const std::string& question, const std::string& context,
                     std::uint64_t request) {
  emit_mood(core, "thinking");
  emit_status(core, kSearchingStatus);
  auto reply = web_research(*core.server, question, context);
  // Checked before the error as well, so an old search that failed shows nothing over a newer
  // question.
  if (!core.is_current(request)) return;
  if (!reply) {
    emit_error(core, reply.error());
    return;
  }
  const nlohmann::json& r = *reply;
  std::string answer;
  nlohmann::json sources = nullptr;
  // A result that is not an object still ends normally, with an empty answer and null sources.
  if (r.is_object()) {
    auto a = r.find("answer");
    if (a != r.end() && a->is_string()) answer = utf8::trim(a->get<std::string>());
    auto s = r.find("sources");
    if (s != r.end()) sources = *s;
  }
  emit_say_done(core, answer);
  emit_sources(core, sources);
  core.chat_history.with([&](ChatHistory& h) {
    h.push_back({utf8::cut(question, 200), utf8::cut(answer, 300)});
  });
  emit_done(core, "");
}

}  // namespace mentovo
