#include "assistant/agent/agent_keys.hpp"

#include <chrono>
#include <string>

#include "core/core.hpp"
#include "screen/act/input_synthesis.hpp"
#include "util/oneshot.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;

// How long the main thread gets to let go of the Escape grab.
constexpr auto kGrabReleaseWait = 300ms;
constexpr auto kGrabReleaseSent = 50ms;

// The first piece naming the Super key as it was written; empty when none
// does or an unknown piece comes first (press_keys reports that one).
std::string super_piece(std::string_view combo) {
  std::size_t start = 0;
  while (true) {
    std::size_t plus = combo.find('+', start);
    std::string_view piece =
        combo.substr(start, plus == std::string_view::npos ? combo.npos : plus - start);
    auto key = parse_key_name(piece);
    if (!key) return {};
    if (*key && (*key)->value == decltype((*key)->value){NamedKey::super})
      return std::string(piece);
    if (plus == std::string_view::npos) return {};
    start = plus + 1;
  }
}

bool holds_escape(std::string_view combo) {
  auto keys = parse_key_combo(combo);
  if (!keys) return false;
  for (const Key& k : *keys) {
    if (k.value == decltype(k.value){NamedKey::escape}) return true;
  }
  return false;
}

// Returns once the main thread has handled what was posted before, or
// after a short wait when it is busy.
void let_main_thread_catch_up(Core& core) {
  auto [sender, receiver] = OneShot<bool>::make();
  auto shared = std::make_shared<OneShot<bool>::Sender>(std::move(sender));
  core.app.main_thread->post([shared] { shared->send(true); });
  receiver.wait_for(kGrabReleaseWait);
}

}  // namespace

Status agent_press_keys(Core& core, std::string_view combo) {
  if (std::string piece = super_piece(combo); !piece.empty()) {
    return fail("unknown key " + piece);
  }
  if (!holds_escape(combo) || !core.app.windows || !core.app.main_thread) {
    return press_keys(core.app, combo);
  }
  core.app.windows->claim_escape(false);
  let_main_thread_catch_up(core);
  // The display connection of the main loop sends the release on its next turn.
  core.app.clock->sleep_for(kGrabReleaseSent);
  Status pressed = press_keys(core.app, combo);
  // Whoever still needs the grab gets it back: the run, or pen mode when
  // the run was stopped meanwhile.
  if (core.agent_running || core.pen_mode) core.app.windows->claim_escape(true);
  return pressed;
}

}  // namespace mentovo
