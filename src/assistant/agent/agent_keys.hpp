#pragma once
// The agent's key presses: no Super-key combinations (they reach the
// launcher and run dialogs), and an Escape it presses itself reaches the
// application instead of our own Escape shortcut, which would stop it.

#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class Core;

// Fails with "no keys" or "unknown key {piece}" as press_keys does; a Super
// piece ("win", "cmd", "meta") counts as unknown.
Status agent_press_keys(Core& core, std::string_view combo);

}  // namespace mentovo
