#include "assistant/agent/agent_batch.hpp"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "assistant/agent/agent_confirm.hpp"
#include "assistant/agent/agent_done_line.hpp"
#include "assistant/agent/agent_keys.hpp"
#include "assistant/agent/agent_risk.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "platform/run_blocking.hpp"
#include "privacy/secret_text.hpp"
#include "screen/act/input_synthesis.hpp"
#include "screen/act/open_target.hpp"
#include "screen/look/locate_target.hpp"
#include "util/saturate.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto kWaitAction = 900ms;
constexpr auto kAfterOpen = 1600ms;
constexpr auto kShowPointFirst = 220ms;

bool still_current(Core& core, const AgentRun& run) {
  return core.agent_running && core.is_current(run.request);
}

std::chrono::milliseconds pause_after(std::string_view type) {
  if (type == "key") return 350ms;
  if (type == "scroll") return 250ms;
  if (type == "type") return 120ms;
  return 300ms;
}

// True for yes. The question shows the target first when there is one.
bool ask_first(Core& core, const AgentServices& services, const std::optional<PointTarget>& target,
               const std::string& say, const std::string& question) {
  ConfirmWait wait = offer_confirm(core);
  if (target) emit_point(core, target, say);
  emit_confirm(core, question, wait.id);
  return await_confirm(core, wait, services.confirm_timeout);
}

std::string press_question(std::string_view what) {
  return "Can I press \"" + std::string(what) + "\"?";
}

// The lower-cased name of the element the target came from.
std::string element_name(const AgentRun& run, const std::optional<PointTarget>& target) {
  if (!target || !target->id) return {};
  for (const UiElement& e : run.look.elements) {
    if (e.id == *target->id) return utf8::lower(e.name);
  }
  return {};
}

std::optional<PointTarget> locate(const AgentRun& run, const json& action) {
  const std::string id = action_text(action, "id").value_or("");
  const std::string label = action_text(action, "text").value_or("");
  LocateQuery query{run.reply.say,      label, run.look.shot, run.look.elements, run.look.rect,
                    action_box(action), id};
  return locate_target(query, ZoomLook{});
}

Result<std::string> open_on_blocking_pool(Core& core, const AgentServices& services,
                                          const std::string& text, const std::string& say) {
  AskToLaunch ask = [&core, &services, say](const std::string& app) {
    return ask_first(core, services, std::nullopt, say, "Can I open " + app + "?");
  };
  std::optional<Result<std::string>> opened = run_blocking(
      core.app.runtime->blocking, [&core, text, ask] { return open_target(core.app, text, ask); });
  if (!opened) return fail("The open task ended without an answer.");
  return std::move(*opened);
}

void scroll(Core& core, const AgentRun& run, const std::optional<PointTarget>& target,
            const json& action) {
  const Rect& r = target ? target->rect : run.window.rect;
  const double x = r.x + r.w / 2;
  const double y = r.y + r.h / 2;
  core.app.input->move_cursor(saturate_i32(std::round(x)), saturate_i32(std::round(y)));
  const std::int64_t notches = scroll_notches(action);
  if (notches != 0) core.app.input->wheel(notches);
}

Status act(Core& core, const AgentRun& run, const std::string& type, const json& action,
           const std::optional<PointTarget>& target) {
  if (type == "key") return agent_press_keys(core, action_text(action, "keys").value_or(""));
  if (type == "type") {
    const std::string text = action_text(action, "text").value_or("");
    if (looks_like_secret(text)) return fail(kNoSecretTyping);
    return paste_text(core.app, text);
  }
  if (type == "click" || type == "right_click" || type == "double_click") {
    if (!target) return fail(kNoClickTarget);
    const Rect& r = target->rect;
    click_at(core.app, r.x + r.w / 2, r.y + r.h / 2, type == "right_click" ? "right" : "left",
             type == "double_click");
    return Unit{};
  }
  if (type == "scroll") {
    scroll(core, run, target, action);
    return Unit{};
  }
  return fail(kNoClickTarget);
}

// What a done line says was acted on.
std::string what_of(const json& action, const std::string& name) {
  if (auto text = action_text(action, "text")) return *text;
  if (auto keys = action_text(action, "keys")) return *keys;
  return name;
}

bool ends_pointer_batch(const std::vector<json>& actions, std::size_t upto) {
  for (std::size_t i = 0; i < upto; ++i) {
    const std::string t = action_type(actions[i]);
    if (t == "key" || t == "click" || t == "double_click") return true;
  }
  return false;
}

class Batch {
 public:
  Batch(Core& core, const AgentServices& services, AgentRun& run)
      : core_(core), services_(services), run_(run), asked_for_batch_(!run.reply.risky) {}

  void run() {
    const std::vector<json>& actions = run_.reply.actions;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      if (!still_current(core_, run_)) {
        run_.stop = true;
        return;
      }
      if (!step(actions, i)) return;
    }
  }

 private:
  // False when the batch ends here.
  bool step(const std::vector<json>& actions, std::size_t i) {
    const json& action = actions[i];
    const std::string type = action_type(action);
    const std::string& say = run_.reply.say;
    if (type == "ask") {
      emit_agent_final(core_, AgentFinal::ask, action_text(action, "question").value_or(say));
      run_.stop = true;
      return false;
    }
    if (type == "done") {
      emit_agent_final(core_, AgentFinal::done, say);
      run_.stop = true;
      return false;
    }
    if (type == "wait") {
      core_.app.clock->sleep_for(kWaitAction);
      run_.done.push_back(waited_line(run_.round));
      return true;
    }
    if (type == "open") return open(action);

    std::optional<PointTarget> target;
    std::string name;
    if (is_pointer_type(type)) {
      if (i > 0 && ends_pointer_batch(actions, i)) return false;
      target = locate(run_, action);
      name = element_name(run_, target);
    }
    const bool risky_name = is_pointer_type(type) && risky_element_name(name);
    if (!confirmed(target, risky_name, name.empty() ? what_of(action, name) : name)) return false;
    if (target) {
      emit_point(core_, target, say);
      core_.app.clock->sleep_for(kShowPointFirst);
    }
    if (!still_current(core_, run_)) {
      run_.stop = true;
      return false;
    }
    emit_mood(core_, "acting");
    if (services_.screen.desktop.windows && run_.window.handle != 0) {
      services_.screen.desktop.windows->activate(run_.window.handle);
    }
    Status result = act(core_, run_, type, action, target);
    if (!result) {
      emit_note(core_, result.error());
      run_.done.push_back(failed_line(run_.round, type, result.error()));
      run_.had_failure = true;
      return false;
    }
    run_.done.push_back(done_line(run_.round, type, what_of(action, name), say));
    core_.app.clock->sleep_for(pause_after(type));
    return true;
  }

  bool open(const json& action) {
    const std::string text =
        action_text(action, "target").value_or(action_text(action, "text").value_or(""));
    if (!confirmed(std::nullopt, false, text)) return false;
    emit_mood(core_, "acting");
    Result<std::string> opened = open_on_blocking_pool(core_, services_, text, run_.reply.say);
    if (opened) {
      run_.done.push_back(opened_line(run_.round, *opened));
    } else {
      run_.done.push_back(failed_open_line(run_.round, opened.error()));
      run_.had_failure = true;
    }
    core_.app.clock->sleep_for(kAfterOpen);
    return false;
  }

  // Asks before the first acting step of a batch the model called risky, and
  // before pressing a control whose name is risky. False when refused.
  bool confirmed(const std::optional<PointTarget>& target, bool risky_name,
                 const std::string& what) {
    if (asked_for_batch_ && !risky_name) return true;
    asked_for_batch_ = true;
    const std::string& say = run_.reply.say;
    if (ask_first(core_, services_, target, say, say.empty() ? press_question(what) : say)) {
      return true;
    }
    emit_agent_final(core_, AgentFinal::stopped, kAgentRefusedText);
    run_.stop = true;
    return false;
  }

  Core& core_;
  const AgentServices& services_;
  AgentRun& run_;
  bool asked_for_batch_;
};

}  // namespace

void run_agent_batch(Core& core, const AgentServices& services, AgentRun& run) {
  Batch(core, services, run).run();
}

}  // namespace mentovo
