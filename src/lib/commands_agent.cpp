// The hand-control page's on-screen keyboard button.

#include <memory>
#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "platform/run_blocking.hpp"
#include "screen/act/onscreen_keyboard.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr const char* kNoKeyboard = "There is no on-screen keyboard on this desktop.";

// The waiting for the keyboard runs on the blocking pool; no task worker is held.
Result<json> keyboard_toggle(CommandContext& c) {
  MENTOVO_TRY(on, c.args.optional_boolean("on"));
  const KeyboardMode mode =
      !*on ? KeyboardMode::toggle : (**on ? KeyboardMode::show : KeyboardMode::hide);
  std::shared_ptr<OnscreenKeyboard> keyboard = c.services->keyboard;
  if (!keyboard) return fail(kNoKeyboard);
  Core& core = *c.core;
  std::optional<Result<bool>> open = run_blocking(core.app.runtime->blocking, [&core, keyboard, mode] {
    return set_onscreen_keyboard(*keyboard, *core.app.clock, mode);
  });
  if (!open) return fail("The on-screen keyboard task ended without an answer.");
  if (!*open) return fail(open->error());
  return json(**open);
}

}  // namespace

void add_agent_commands(CommandTable& table) {
  table.push_back({"keyboard_toggle", CommandKind::kAsync, keyboard_toggle});
}

}  // namespace mentovo
