#pragma once
// What the program does with its windows: the panel toggle, hiding
// everything, the studio, the board, pen mode and the Escape hotkey.
// Callable from any thread; window changes run on the main thread.

#include <memory>
#include <string>

#include "util/result.hpp"

namespace mentovo {

class Core;
struct Services;

// Records the user's working window before the panel takes the focus;
// nothing without a desktop.
void track_user_window(Core& core, const Services& services);

// Shows and focuses the panel, or minimises it when it is on screen and
// not forced.
void toggle_panel(Core& core, const Services& services, bool force);
void hide_everything(Core& core, bool hide);
// Opens or focuses the studio, and builds the hidden board window when
// there is none; the board's page then has it placed and shown.
void show_studio_window(const std::shared_ptr<Core>& core);
Status build_studio_window(Core& core, bool recordable);
void close_board(Core& core);
void apply_content_protection(Core& core, bool recordable);
void set_pen_mode(Core& core, bool on);
void set_escape_shortcut(Core& core, bool on);

// Overlay windows are labelled "ov" and their monitor's index.
bool is_overlay_label(std::string_view label);

}  // namespace mentovo
