// The hand-control page's on-screen keyboard button.

#include <memory>
#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "screen/act/onscreen_keyboard.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr const char* kNoKeyboard = "There is no on-screen keyboard on this desktop.";

// Runs on the blocking pool: the wait for the keyboard (up to 8 s) holds no
// task worker.
Result<json> keyboard_toggle(CommandContext& c) {
  MENTOVO_TRY(on, c.args.optional_boolean("on"));
  const KeyboardMode mode =
      !*on ? KeyboardMode::toggle : (**on ? KeyboardMode::show : KeyboardMode::hide);
  std::shared_ptr<OnscreenKeyboard> keyboard = c.services->keyboard;
  if (!keyboard) return fail(kNoKeyboard);
  MENTOVO_TRY(open, set_onscreen_keyboard(*keyboard, *c.core->app.clock, mode));
  return json(*open);
}

}  // namespace

void add_agent_commands(CommandTable& table) {
  table.push_back({"keyboard_toggle", CommandKind::kBlocking, keyboard_toggle});
}

}  // namespace mentovo
