/*
 * Drives one do-it run on the calling thread. run_agent checks the start, claims the run and hands
 * an AgentRun to Agent, whose rounds each choose a window, take its picture, send it with the
 * round's text to the model and pass the parsed actions to run_agent_batch. The AgentRun carries
 * what one round leaves for the next, such as the done lines and the failure count. Core holds the
 * shared part: agent_running and the request number are tested again after the slow model call,
 * and agent_owner settles which of two overlapping runs may clear the flag.
 */
#include "assistant/agent/agent_run.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <nlohmann/json.hpp>

#include "ai/json_from_reply.hpp"
#include "ai/stream_chat.hpp"
#include "assistant/agent/agent_batch.hpp"
#include "assistant/ask_services.hpp"
#include "assistant/model_choice.hpp"
#include "assistant/screen_step.hpp"
#include "brain/prompt_builders.hpp"
#include "brain/prompt_texts.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "privacy/private_window.hpp"
#include "screen/look/element_list.hpp"
#include "screen/look/other_windows.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::uint32_t kLookWidth = 1100;
constexpr std::uint32_t kReplyTokens = 700;
constexpr std::uint32_t kConfusedLimit = 4;
constexpr auto kTimeLimit = 600s;
constexpr auto kBetweenRounds = 350ms;

// Matched anywhere in the goal, so "profile" counts as "file" and "remove" as "move". Such a hit
// merely leaves the explorer note out of the round text.
constexpr std::array<std::string_view, 14> kFileWords = {
    "file",    "folder", "explorer", "fail", "dokumen", "document", "download",
    "desktop", "rename", "copy",     "move", "delete",  "zip",      "drive"};

// Programs that play the part of File Explorer on this desktop.
constexpr std::array<std::string_view, 8> kFileManagers = {
    "explorer", "nautilus", "nemo", "thunar", "dolphin", "pcmanfm", "caja", "pcmanfm-qt"};

constexpr const char* kExplorerNote =
    "\nNOTE: this File Explorer window was just left open in front; it is NOT part of the goal. "
    "Do not use it: start with an \"open\" action for the app or website the goal needs.";

// A run of an older question that gets here late does not take over.
void claim_run(Core& core, std::uint64_t request) {
  // With 7 stored, a late 5 leaves the 7 in place; with nothing stored, value_or makes 5 the
  // newest.
  core.agent_owner.with([request](std::optional<std::uint64_t>& newest) {
    newest = std::max(newest.value_or(request), request);
  });
}

// True when this run was the newest; it is then forgotten.
bool release_run(Core& core, std::uint64_t request) {
  return core.agent_owner.with([request](std::optional<std::uint64_t>& newest) {
    // An empty optional is unequal to every number, so a run that was overtaken gets false and
    // leaves the newer claim standing.
    if (newest != request) return false;
    newest.reset();
    return true;
  });
}

bool is_file_manager(std::string_view app) {
  const std::string name = utf8::lower(strip_exe_suffixes(app));
  return std::find(kFileManagers.begin(), kFileManagers.end(), name) != kFileManagers.end();
}

// The key is not given back while pen_mode is on, so the end of a run leaves the claim standing
// for as long as the pen is in use.
void set_escape(Core& core, bool on) {
  if (!core.app.windows) return;
  if (on) {
    core.app.windows->claim_escape(true);
  } else if (!core.pen_mode) {
    core.app.windows->claim_escape(false);
  }
}

// Every way out of a started run goes through here once.
class RunEnd {
 public:
  RunEnd(Core& core, AgentRun& run) : core_(core), run_(run) {}
  // The flag and the Escape key are given up only by the newest run, because a newer one would
  // still be using both. The panel and the closing events do not depend on that. Core and the
  // AgentRun are held by reference and must outlive this object.
  ~RunEnd() {
    if (release_run(core_, run_.request)) {
      core_.agent_running = false;
      set_escape(core_, false);
    }
    if (run_.panel_minimised && core_.app.windows) core_.app.windows->unminimise("panel");
    emit_point(core_, std::nullopt, "");
    emit_agent_end(core_);
    emit_mood(core_, "idle");
  }
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

 private:
  Core& core_;
  AgentRun& run_;
};

// Gives nothing when one of our own windows is in front, so a caller can keep the window it had
// before.
std::optional<WindowInfo> other_foreground(DesktopWindows* desktop) {
  if (!desktop) return std::nullopt;
  std::optional<WindowInfo> fg = foreground_window(*desktop);
  if (fg && is_own_process(*desktop, fg->pid)) return std::nullopt;
  return fg;
}

WindowInfo starting_window(Core& core, DesktopWindows* desktop) {
  if (auto stored = core.active_window.copy()) return *stored;
  return other_foreground(desktop).value_or(WindowInfo{});
}

// Anything but usable ends the run: private_window hands the step to the user, unchecked_desktop
// is reported as an error.
enum class WindowChoice { usable, private_window, unchecked_desktop };

class Agent {
 public:
  Agent(Core& core, const AgentServices& services, AgentRun& run)
      : core_(core),
        services_(services),
        run_(run),
        desktop_(services.screen.desktop.windows.get()) {}

  void rounds() {
    while (next_round()) {
    }
  }

 private:
  // Both tests are needed: agent_running is shared, so a newer run may have set it, and the
  // request number tells that run from this one.
  bool running() const { return core_.agent_running && core_.is_current(run_.request); }

  // False when the run ends.
  bool next_round() {
    if (!running()) return false;
    // A run that used up its rounds did not finish: it says so rather than
    // leave its card looking done.
    if (run_.round >= kAgentMaxRounds) {
      emit_agent_final(core_, AgentFinal::stopped, agent_round_limit_text());
      return false;
    }
    // Raised after the limit test, so rounds 1 to 30 take place and the call that finds 30 already
    // used ends the run.
    run_.round += 1;
    // Tested between rounds only: a round begun at 599 seconds still runs its course.
    if (core_.app.clock->now() - run_.started > kTimeLimit) {
      emit_note(core_, kAgentTenMinutes);
      return false;
    }
    // Chosen before the picture is taken, so a window found private here is neither captured nor
    // sent to the model.
    switch (choose_window()) {
      case WindowChoice::usable:
        break;
      case WindowChoice::private_window:
        emit_agent_final(core_, AgentFinal::ask, kAgentPrivateRound);
        return false;
      case WindowChoice::unchecked_desktop:
        emit_error(core_, kMinimisedText);
        return false;
    }
    auto look = look_at_window(core_, services_.screen, run_.window, kLookWidth);
    if (!look) {
      emit_error(core_, look.error());
      return false;
    }
    run_.look = std::move(*look);
    return ask_and_act();
  }

  // The window to work in: the user's, else the whole desktop when every
  // window on it could be checked for privacy.
  WindowChoice choose_window() {
    // A foreground window 50 wide or less does not replace the window of the round before.
    if (auto fg = other_foreground(desktop_); fg && fg->rect.w > 50) run_.window = *fg;
    if (is_private_window(run_.window)) return WindowChoice::private_window;
    std::optional<Rect> frame;
    // The dereference relies on run_agent having turned back when there is no desktop. No frame,
    // or one narrower than 20, leads to the whole desktop below.
    if (run_.window.handle != 0) frame = window_frame_rect(*desktop_, run_.window.handle);
    if (frame && frame->w >= 20) return WindowChoice::usable;
    run_.window = desktop_window(*desktop_);
    // A picture of the desktop shows other programs' windows too, so each listed one is tested. An
    // empty list counts as usable; a list that could not be made does not.
    if (!services_.visible_windows) return WindowChoice::unchecked_desktop;
    std::optional<std::vector<WindowInfo>> shown = services_.visible_windows();
    if (!shown) return WindowChoice::unchecked_desktop;
    const bool any_private = std::any_of(shown->begin(), shown->end(),
                                         [](const WindowInfo& w) { return is_private_window(w); });
    return any_private ? WindowChoice::private_window : WindowChoice::usable;
  }

  bool ask_and_act() {
    emit_mood(core_, "thinking");
    ChatRequest request;
    // Two failures in a row bring in the smart model even without max_smart, until a batch without
    // a failure sets the count back to 0.
    request.model = run_.max_smart || run_.failures >= 2 ? kSmartModel : kQuickModel;
    request.max_tokens = kReplyTokens;
    request.effort = "low";
    request.system = with_platform_words(hands_text, core_.app.words);
    request.content = json::array(
        {image_block(run_.look.shot.jpeg), {{"type", "text"}, {"text", agent_round_text(run_)}}});
    Result<std::string> text = stream_chat(*core_.server, request);
    if (!text) {
      emit_error(core_, text.error());
      return false;
    }
    std::optional<json> parsed = json_from_reply(*text);
    if (!parsed) {
      // The count is shared with empty replies and failed batches, so a run already at 3 stops at
      // its first unreadable reply.
      run_.failures += 1;
      if (run_.failures >= kConfusedLimit) {
        emit_error(core_, kAgentConfused);
        return false;
      }
      return true;
    }
    // The user may have stopped the run or asked something new while the model was answering; its
    // actions must then not be carried out.
    if (!running()) return false;
    run_.reply = read_agent_reply(*parsed);
    if (run_.reply.actions.empty()) {
      run_.failures += 1;
      return true;
    }
    return act();
  }

  bool act() {
    // front needs a non-empty list, which ask_and_act has made sure of. A first action without a
    // type is announced with null.
    const json& first = run_.reply.actions.front();
    json first_type = first.is_object() && first.contains("type") ? first["type"] : json(nullptr);
    emit_agent_step(core_, run_.round, run_.reply.say, first_type);
    // Both flags speak for one batch: run_agent_batch gets the run by reference, and they are read
    // right after it.
    run_.stop = false;
    run_.had_failure = false;
    run_agent_batch(core_, services_, run_);
    emit_point(core_, std::nullopt, "");
    if (run_.stop) return false;
    run_.failures = run_.had_failure ? run_.failures + 1 : 0;
    while (run_.done.size() > kAgentDoneLinesKept) run_.done.pop_front();
    core_.app.clock->sleep_for(kBetweenRounds);
    return true;
  }

  Core& core_;
  const AgentServices& services_;
  AgentRun& run_;
  DesktopWindows* desktop_;
};

}  // namespace

std::string agent_round_limit_text() {
  return "I couldn't finish this in " + std::to_string(kAgentMaxRounds) + " steps.";
}

// Expects lower-case text, as the search minds case. An empty goal holds none of the words and
// gives true.
bool goal_ignores_files(std::string_view goal_lower) {
  return std::none_of(kFileWords.begin(), kFileWords.end(), [&](std::string_view w) {
    return goal_lower.find(w) != std::string_view::npos;
  });
}

std::string agent_round_text(const AgentRun& run) {
  std::string done;
  for (const std::string& line : run.done) {
    if (!done.empty()) done += "\n";
    done += line;
  }
  // The note goes with the one window seen at the start, so it drops out in rounds that work in
  // another window.
  if (run.explorer_window && *run.explorer_window == run.window.handle) done += kExplorerNote;
  std::string elements =
      element_list_or_none(run.look.shot, run.look.elements, run.look.rect, run.window.app);
  return agent_context_text(run.goal, done, run.window.app, run.window.title, run.look.shot.width,
                            run.look.shot.height, elements);
}

void run_agent(const std::shared_ptr<Core>& core_ptr, const AgentServices& services,
               const std::string& goal, std::uint64_t request) {
  Core& core = *core_ptr;
  if (!services.screen.desktop.windows || !services.screen.desktop.capture) {
    emit_done(core, kAgentNotYet);
    return;
  }
  AgentRun run;
  run.goal = goal;
  run.request = request;
  run.window = starting_window(core, services.screen.desktop.windows.get());
  if (!run.window.title.empty() && is_private_window(run.window)) {
    emit_error(core, kAgentPrivateStart);
    return;
  }
  if (core.app.windows && core.app.windows->exists("panel")) {
    core.app.windows->minimise("panel");
    run.panel_minimised = true;
  }
  // Claimed before the flag is set: an older run that ends between the two then finds it is not
  // the newest and leaves the flag alone. The other way round, it could clear a flag just set for
  // this run.
  claim_run(core, request);
  core.agent_running = true;
  set_escape(core, true);
  // Declared after run, so it is destroyed first and its reference still holds. The early returns
  // above come before it and have nothing to undo.
  RunEnd end(core, run);
  emit_agent_start(core, goal);

  run.started = core.app.clock->now();
  run.max_smart = core.prefs.with([](const Config& c) { return c.max_smart; });
  run.goal_lower = utf8::lower(goal);
  if (goal_ignores_files(run.goal_lower) && is_file_manager(run.window.app)) {
    // At least 1, so that a window with handle 0 cannot match in agent_round_text.
    run.explorer_window = std::max<std::uint64_t>(run.window.handle, 1);
  }
  Agent(core, services, run).rounds();
}

std::function<void(const std::shared_ptr<Core>&, const std::string&, std::uint64_t)> agent_runner(
    AgentServices services) {
  // The closure owns the services, which run_agent takes by reference, so the returned function
  // must outlive the call.
  return [services = std::move(services)](const std::shared_ptr<Core>& core,
                                          const std::string& goal, std::uint64_t request) {
    run_agent(core, services, goal, request);
  };
}

}  // namespace mentovo
