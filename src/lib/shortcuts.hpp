#pragma once
// The global hotkeys and the tray menu, and what they do.

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace mentovo {

class Core;
struct Services;

// Registered at start, in this order.
inline constexpr std::array<const char*, 6> kHotkeys = {
    "ctrl+alt+N", "ctrl+alt+H", "ctrl+alt+Space", "ctrl+alt+V", "ctrl+alt+D", "ctrl+alt+S"};

// A shortcut as the handler tells them apart: held modifiers in the order
// shift, control, alt, super, then the key's code name, all lower case
// ("control+alt+keyn", "escape").
struct Shortcut {
  bool shift = false, control = false, alt = false, super = false;
  std::string code;  // "KeyN", "Space", "Escape", ...
};

std::string shortcut_text(const Shortcut& shortcut);

// Parses "ctrl+alt+N"-style texts; empty code when it does not parse.
Shortcut parse_shortcut(std::string_view text);

// Runs on the main thread for every press and release.
void on_global_shortcut(Core& core, const Services& services, const Shortcut& shortcut,
                        bool pressed);

struct TrayItem {
  const char* id;
  const char* text;
};

inline constexpr std::array<TrayItem, 6> kTrayItems = {{
    {"ask", "Ask Mentovo  (Ctrl+Alt+N)"},
    {"board", "Open whiteboard"},
    {"pen", "Draw on screen  (Ctrl+Alt+S)"},
    {"hide", "Hide / show everything  (Ctrl+Alt+H)"},
    {"rec", "Show / hide Mentovo in screen recordings"},
    {"quit", "Quit Mentovo"},
}};

inline constexpr const char* kTrayId = "qev";
inline constexpr const char* kTrayTooltip = "Mentovo by KARV \u00b7 Ctrl+Alt+N";

void on_tray_menu(const std::shared_ptr<Core>& core, const Services& services, std::string_view id);

}  // namespace mentovo
