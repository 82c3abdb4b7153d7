// The hand-control page's on-screen keyboard button.

#include <exception>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "platform/thread_pool.hpp"
#include "screen/act/onscreen_keyboard.hpp"
#include "util/oneshot.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr const char* kNoKeyboard = "There is no on-screen keyboard on this desktop.";

// The waiting for the keyboard runs on the blocking pool; no task worker is held.
Result<json> keyboard_toggle(CommandContext& c) {
  auto on = c.args.optional_boolean("on");
  if (!on) return fail(on.error());
  const KeyboardMode mode =
      !*on ? KeyboardMode::toggle : (**on ? KeyboardMode::show : KeyboardMode::hide);
  std::shared_ptr<OnscreenKeyboard> keyboard = c.services->keyboard;
  if (!keyboard) return fail(kNoKeyboard);
  auto [sender, receiver] = OneShot<Result<bool>>::make();
  auto reply = std::make_shared<OneShot<Result<bool>>::Sender>(std::move(sender));
  Core& core = *c.core;
  core.app.runtime->blocking.post([&core, keyboard, mode, reply] {
    try {
      reply->send(set_onscreen_keyboard(*keyboard, *core.app.clock, mode));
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
