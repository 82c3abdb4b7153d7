/*
 * Transcribes a voice clip and pastes the result into the window that was active. Ordinary speech
 * is pasted as heard; speech that starts with a wake phrase is first sent to a model, together
 * with remembered facts and, where possible, a picture of the window. The steps run strictly in
 * order, and a failure in transcribing or composing returns before anything is pasted.
 */
#include "input/dictation.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "ai/chat_request.hpp"
#include "ai/stream_chat.hpp"
#include "brain/memory_lines.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "input/wake_phrase.hpp"
#include "platform/run_blocking.hpp"
#include "privacy/private_window.hpp"
#include "screen/act/input_synthesis.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::chrono::milliseconds kAfterFocus{120};
constexpr std::uint32_t kShotWidth = 1280;

// The mascot must not stay "thinking" or "looking" after a failure.
class IdleOnExit {
 public:
  explicit IdleOnExit(Core& core) : core_(core) {}
  ~IdleOnExit() { emit_mood(core_, "idle"); }
  // A copy would send the idle mood a second time when it was destroyed.
  IdleOnExit(const IdleOnExit&) = delete;
  IdleOnExit& operator=(const IdleOnExit&) = delete;

 private:
  Core& core_;
};

std::string system_text(Core& core) {
  std::vector<std::string> facts = memory_for_prompt(core);
  std::string text = DICTATION_PROMPT;
  if (facts.empty()) return text;
  text += "\nWhat you remember about this user (use it naturally, never recite it): ";
  for (std::size_t i = 0; i < facts.size(); ++i) {
    if (i > 0) text += "; ";
    text += facts[i];
  }
  return text;
}

json composition_content(Core& core, const std::optional<ScreenServices>& screen,
                         const ActiveWindow& window, const std::string& instruction) {
  json content = json::array();
  // The private window test comes before look_at_window, so no picture of such a window is taken
  // for the request.
  if (screen && !is_private_window(window)) {
    // A window that cannot be looked at (minimised, say) is composed for blind.
    auto look = look_at_window(core, *screen, window, kShotWidth);
    if (look) {
      content.push_back(
          {{"type", "image"},
           {"source",
            {{"type", "base64"}, {"media_type", "image/jpeg"}, {"data", look->shot.jpeg}}}});
    }
  }
  content.push_back({{"type", "text"},
                     {"text", "Instruction: " + instruction + "\nApp: " + window.app +
                                  " | Window: \"" + window.title + "\""}});
  return content;
}

Result<std::string> compose(Core& core, const std::optional<ScreenServices>& screen,
                            const ActiveWindow& window, const std::string& instruction) {
  ChatRequest request;
  request.model = "claude-haiku-5-5";
  request.effort = "low";
  request.max_tokens = 900;
  request.system = system_text(core);
  request.content = composition_content(core, screen, window, instruction);
  return stream_chat(*core.server, request);
}

// The clipboard and the key synthesis block, so the paste runs on the
// blocking pool.
Status paste_on_blocking_pool(Core& core, const std::string& text) {
  // The job captures its own copies of app and text, so it does not depend on the caller's
  // variables while it runs on another thread.
  std::optional<Status> pasted = run_blocking(
      core.app.runtime->blocking, [app = core.app, text] { return paste_text(app, text); });
  // An empty optional means there is no status from the job, and that is reported as a failed
  // paste.
  return pasted ? std::move(*pasted) : Status(fail("The paste failed."));
}

}  // namespace

Result<std::string> dictate(Core& core, const std::optional<ScreenServices>& screen,
                            const VoiceClip& clip) {
  emit_mood(core, "thinking");
  // From here on each return, including the early ones inside the MENTOVO_TRY macros, runs the
  // destructor and resets the mood.
  IdleOnExit idle(core);
  MENTOVO_TRY(heard, transcribe_clip(core, clip, false));
  if (heard->empty()) return std::string();

  // Held as a local value, so the text goes to this window even if the user switches to another
  // while the model is writing.
  std::optional<ActiveWindow> window = core.active_window.copy();
  std::string text = *heard;
  // Both are required: without a known window the words are pasted as heard, wake phrase included.
  if (auto instruction = wake_instruction(*heard); instruction && window) {
    MENTOVO_TRY(composed, compose(core, screen, *window, *instruction));
    text = std::move(*composed);
  }
  // Activation has to come before the paste, which goes to whatever has the focus. The short sleep
  // gives the window time to receive it.
  if (window && screen && screen->desktop.windows) {
    screen->desktop.windows->activate(window->handle);
    core.app.clock->sleep_for(kAfterFocus);
  }
  MENTOVO_TRY_STATUS(paste_on_blocking_pool(core, text));
  return text;
}

}  // namespace mentovo
