// The hand-control page's on-screen keyboard button.

#include <exception>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "platform/linux/onboard_keyboard.hpp"
#include "platform/thread_pool.hpp"
#include "screen/act/onscreen_keyboard.hpp"
#include "util/oneshot.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

OnscreenKeyboard& keyboard() {
  static const std::shared_ptr<OnscreenKeyboard> onboard = make_onboard_keyboard();
  return *onboard;
}

// The waiting for the keyboard runs on the blocking pool; no task worker is held.
Result<json> keyboard_toggle(CommandContext& c) {
  auto on = c.args.optional_boolean("on");
  if (!on) return fail(on.error());
  const KeyboardMode mode =
      !*on ? KeyboardMode::toggle : (**on ? KeyboardMode::show : KeyboardMode::hide);
  auto [sender, receiver] = OneShot<Result<bool>>::make();
  auto reply = std::make_shared<OneShot<Result<bool>>::Sender>(std::move(sender));
  Core& core = *c.core;
  core.app.runtime->blocking.post([&core, mode, reply] {
    try {
      reply->send(set_onscreen_keyboard(keyboard(), *core.app.clock, mode));
    } catch (const std::exception& e) {
      reply->send(fail(e.what()));
    }
  });
  std::optional<Result<bool>> open = receiver.wait();
  if (!open) return fail("The on-screen keyboard task ended without an answer.");
  if (!*open) return fail(open->error());
  return json(**open);
}

}  // namespace

void add_agent_commands(CommandTable& table) {
  table.push_back({"keyboard_toggle", CommandKind::kAsync, keyboard_toggle});
}

}  // namespace mentovo
