/*
 * Takes one question from its number to its answer. ask_task draws the number and run_question
 * clears what the last turn left, checks the access key, gathers settings, memory and recent
 * history, and then picks a road: the agent, research, a video summary or the chat model. On the
 * chat road the attachments and screen blocks become the content, the reply is streamed to the
 * panel, and the finished text goes to dispatch_reply. The request number ties it together: it is
 * compared again after the slow steps, and a question that is no longer current leaves without a
 * word.
 */
#include "assistant/ask/ask_task.hpp"

#include <exception>
#include <nlohmann/json.hpp>

#include "ai/say_extractor.hpp"
#include "ai/server_errors.hpp"
#include "ai/stream_chat.hpp"
#include "assistant/ask/reply_dispatch.hpp"
#include "assistant/ask/research_answer.hpp"
#include "assistant/ask/say_delta.hpp"
#include "assistant/model_choice.hpp"
#include "assistant/screen_step.hpp"
#include "brain/attachments.hpp"
#include "brain/brain_state.hpp"
#include "brain/intent.hpp"
#include "brain/memory_lines.hpp"
#include "brain/prompt_builders.hpp"
#include "brain/prompt_texts.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "core/server_access.hpp"
#include "core/skills_store.hpp"
#include "core/usage_report.hpp"
#include "privacy/private_window.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// What the start of a question gathers before it picks its road.
struct Gathered {
  std::vector<std::string> memory;
  std::string skill;
  bool max_smart = false;
  bool see_screen = false;
  std::optional<ActiveWindow> window;
  std::string history;
};

Gathered gather(Core& core, const std::string& question) {
  Gathered g;
  g.memory = memory_for_prompt(core);
  g.skill = skill_note(match_skill(core, question));
  core.prefs.with([&](const Config& c) {
    g.max_smart = c.max_smart;
    g.see_screen = c.see_screen;
  });
  // With see_screen off the window stays empty, which also keeps its app and title out of the
  // research context and the screen step.
  if (g.see_screen) g.window = core.active_window.copy();
  ChatHistory recent = core.chat_history.with([](const ChatHistory& h) {
    // Copies the last three turns: of five, the third to the fifth; of three or fewer, all of
    // them.
    return ChatHistory(h.size() > 3 ? h.end() - 3 : h.begin(), h.end());
  });
  g.history = history_text(recent);
  return g;
}

// An empty text stands for no window, which is also what a private one has been turned into by the
// caller.
std::string research_context(const std::optional<ActiveWindow>& safe) {
  if (!safe) return "";
  return "App: " + safe->app + " | Window: " + utf8::cut(safe->title, 120);
}

// The roads that answer without the chat model. True when one was taken.
bool answered_elsewhere(const std::shared_ptr<Core>& core, const AskServices& services,
                        const std::string& question, const Gathered& g, bool attachments,
                        std::uint64_t request) {
  // With the screen off the agent, which looks every round, is never started.
  if (g.see_screen && !attachments && wants_do_it(question)) {
    if (services.run_agent) {
      services.run_agent(core, question, request);
    } else {
      emit_done(*core, kAgentNotYet);
    }
    return true;
  }
  std::optional<ActiveWindow> safe = g.window;
  // Dropped before the context is built, so neither the app nor the title of a private window goes
  // along with a research or summary request.
  if (safe && is_private_window(*safe)) safe.reset();
  const std::string context = research_context(safe);

  // A question with attachments stays on the chat road, since research_answer is given text alone
  // and the files would be lost.
  if (auto query = research_query(question); query && !attachments) {
    report_usage(*core, "research", *query);
    research_answer(*core, *query, context, request);
    return true;
  }
  // Needs a window whose title yields a video name; without one the summary is left to the chat
  // model.
  if (safe && wants_summary(question)) {
    if (auto video = youtube_title(safe->title)) {
      report_usage(*core, "summary", "youtube");
      research_answer(*core,
                      "Summarise the YouTube video \"" + *video +
                          "\": what it covers and its key points. Say if you could only find a "
                          "description.",
                      context, request);
      return true;
    }
  }
  return false;
}

std::string tools_text(Core& core, const AskServices& services) {
  if (!services.connector_tools_prompt) return "";
  auto perms = core.prefs.with([](const Config& c) { return c.mcp_perms; });
  return services.connector_tools_prompt(core, perms);
}

void run_question(const std::shared_ptr<Core>& core, const AskServices& services,
                  const std::string& text, const std::vector<json>& files, std::uint64_t request) {
  const std::vector<json> attachments = attachment_blocks(files);
  emit_turn(*core);
  // The old guide and pointer are cleared before the test for an empty question, so even a blank
  // one removes them.
  core->guide.replace(GuideState{});
  emit_point(*core, std::nullopt, "");

  const std::string question = utf8::trim(text);
  if (question.empty()) return;
  // No server call can succeed without a key: say so before looking at the screen.
  if (refresh_access_key(*core->server, *core->app.secrets).empty()) {
    emit_error(*core, std::string(kNoAccessKeyText));
    return;
  }
  // Counted by the wording alone, before the road is picked: a do-it question asked with the
  // screen off is reported as "agent" though the agent does not start.
  report_usage(*core, wants_do_it(question) ? "agent" : "ask", question);

  const Gathered g = gather(*core, question);
  if (answered_elsewhere(core, services, question, g, !attachments.empty(), request)) return;

  const bool code_mode = code_question(question).has_value();
  const ModelChoice choice =
      choose_model(g.max_smart, wants_drawing(question), wants_think(question), code_mode);

  ScreenStep screen =
      screen_step(*core, services,
                  {g.window, g.see_screen, !attachments.empty(), question, g.history, request});
  // Attachments come first and screen blocks after them. The first loop copies because the
  // attachments are const; the second can move.
  json content = json::array();
  for (const json& b : attachments) content.push_back(b);
  for (json& b : screen.blocks) content.push_back(std::move(b));

  // The screen step can outlast the question. Leaving here saves the model call and keeps this run
  // from changing the newer question's mood and status.
  if (!core->is_current(request)) return;
  const std::string tools = tools_text(*core, services);
  const std::string brain = brain_for_question(*core, question);
  const std::string system = system_prompt(g.memory, screen.screen_variant, core->app.words) +
                             brain + g.skill + tools +
                             (code_mode ? std::string(code_mode_text) : std::string());

  emit_mood(*core, "thinking");
  emit_status(*core, kThinkingStatus);

  SayExtractor extractor;
  ChatRequest chat;
  chat.model = choice.model;
  chat.max_tokens = choice.max_tokens;
  chat.system = system;
  chat.content = std::move(content);
  chat.effort = choice.effort;
  // The callback refers to core and extractor by reference, so it must not be called once this
  // function has returned.
  chat.on_delta = [&core, &extractor, request](std::string_view piece) {
    emit_say_delta(*core, extractor, request, piece);
  };
  auto reply = stream_chat(*core->server, chat);

  // Tested before the error, so that a late failure is not shown under a newer question.
  if (!core->is_current(request)) return;
  if (!reply) {
    emit_error(*core, reply.error());
    return;
  }
  ReplyContext context;
  context.reply = std::move(*reply);
  context.said = extractor.said();
  context.question = question;
  context.request = request;
  context.model = choice.model;
  context.look = std::move(screen.look);
  context.circle_hint = std::move(screen.circle_hint);
  dispatch_reply(core, services, context);
}

}  // namespace

void ask_task(const std::shared_ptr<Core>& core, const AskServices& services,
              const std::string& text, const std::vector<json>& files) {
  // Taking a new number is what makes earlier questions out of date. It is drawn outside the try
  // block because the handler needs it too.
  const std::uint64_t request = ++core->request_seq;
  try {
    run_question(core, services, text, files, request);
  } catch (const std::exception&) {
    // The page shows its own words for an error without a text.
    if (core->is_current(request)) emit_error(*core, "");
  }
}

}  // namespace mentovo
