/*
 * Finishes a streamed reply. dispatch_reply settles the visible text, records it in the history
 * and handles the parts common to all modes; act_on_mode then takes exactly one branch. A branch
 * emits done, hands the request number to a hook that carries on, or stops without a word because
 * a newer question has started.
 */
#include "assistant/ask/reply_dispatch.hpp"

#include <nlohmann/json.hpp>

#include "ai/reply_parts.hpp"
#include "assistant/ask/code_card.hpp"
#include "assistant/ask/drawing_reply.hpp"
#include "assistant/ask/reply_members.hpp"
#include "assistant/guide/guide_steps.hpp"
#include "brain/brain_state.hpp"
#include "brain/memory_store.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "core/usage_report.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// The member's text; empty when it is missing or not a string.
std::string text_of(const json& o, const char* key) { return reply_string(o, key).value_or(""); }

void remember(const std::shared_ptr<Core>& core, const json& reply) {
  const json* items = reply_member(reply, "remember");
  if (!items || !items->is_array()) return;
  std::vector<std::string> facts;
  for (const json& item : *items) {
    // Items that are not strings are skipped; the rest of the list is still kept.
    if (item.is_string()) facts.push_back(item.get<std::string>());
  }
  remember_items(core, facts);
}

void start_guide(const std::shared_ptr<Core>& core, const AskServices& services,
                 const ReplyContext& context, const json& reply) {
  std::vector<GuideStep> steps = parse_guide_steps(reply_member_or_null(reply, "steps"));
  if (steps.empty()) {
    emit_done(*core, "");
    return;
  }
  if (!services.run_guide_step) {
    emit_done(*core, kGuideNotYet);
    return;
  }
  std::optional<PointTarget> target;
  // This search reads steps.front(), so it has to come before the steps are moved into the state.
  if (context.look && services.locate_target) {
    target = services.locate_target(*core, steps.front(), *context.look, true);
  }
  // The search may outlast the question; going on would replace the guide of a newer one.
  if (!core->is_current(context.request)) return;
  GuideState state;
  state.steps = std::move(steps);
  if (context.look) {
    state.window = context.look->window;
    state.window_rect = context.look->rect;
  }
  state.first_target = std::move(target);
  state.pointed_at = core->app.clock->now();
  state.running = true;
  // The state must be stored and running before the step starts: begin_step gives up when no guide
  // runs, and for index 0 it takes first_target out of this state.
  core->guide.replace(std::move(state));
  core->guide_work.ring();
  services.run_guide_step(core, 0, context.request);
}

void answer_end(Core& core, const json& reply) {
  std::string topic = text_of(reply, "topic");
  if (!topic.empty()) emit_topic(core, topic);
  emit_done(core, "");
}

void act_on_mode(const std::shared_ptr<Core>& core, const AskServices& services,
                 const ReplyContext& context, const json& reply, const std::string& mode) {
  if (mode == "lesson") {
    const json* topic = reply_member(reply, "topic");
    emit_lesson(*core, topic && topic->is_string() ? topic->get<std::string>() : context.question);
    emit_done(*core, "");
  } else if (mode == "guide") {
    // An "agent" reply without a look, or a "tool" reply without a tool name, matches no branch
    // below and ends as a plain answer.
    start_guide(core, services, context, reply);
  } else if (mode == "agent" && context.look) {
    if (!services.run_agent) {
      emit_done(*core, kAgentNotYet);
      return;
    }
    std::string goal = text_of(reply, "topic");
    services.run_agent(core, goal.empty() ? context.question : goal, context.request);
  } else if (mode == "tool" && !text_of(reply, "tool").empty()) {
    if (!services.call_connector_tool) {
      emit_done(*core, kConnectorUnavailable);
      return;
    }
    const json* args = reply_member(reply, "args");
    services.call_connector_tool(core, context.question, text_of(reply, "tool"),
                                 args ? *args : json(nullptr), context.request);
  } else if (mode == "draw") {
    draw_reply(core, services, context, reply);
  } else {
    answer_end(*core, reply);
  }
}

}  // namespace

void dispatch_reply(const std::shared_ptr<Core>& core, const AskServices& services,
                    const ReplyContext& context) {
  std::string say = utf8::trim(context.said);
  // When nothing visible was streamed, the text is taken from the full reply instead.
  if (say.empty()) say = say_text(context.reply);
  emit_say_done(*core, say);
  // Pushed before note_drawing_in_history runs, which appends to the newest entry; the other way
  // round the note would land on the previous question's answer.
  core->chat_history.with([&](ChatHistory& h) {
    h.push_back({utf8::cut(context.question, 200), utf8::cut(say, 300)});
  });

  // A reply without a JSON part is treated as a plain answer, so the steps below need no special
  // case.
  json reply = json_part(context.reply).value_or(json{{"mode", "answer"}});
  remember(core, reply);
  if (std::string skill = text_of(reply, "skill"); !skill.empty()) {
    report_usage(*core, "skill", skill);
  }
  apply_reply_read(*core, reply);
  const std::string mode = reply_string(reply, "mode").value_or("answer");
  if (mode == "draw") note_drawing_in_history(*core, reply);
  if (const json* code = reply_member(reply, "code")) write_code_card(*core, services, *code);
  act_on_mode(core, services, context, reply, mode);
}

}  // namespace mentovo
