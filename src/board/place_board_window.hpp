#pragma once
// Keeps the docked "board" window at the bottom-right corner of the
// application the user works in. Callable from any thread; cheap when
// there is no board window, so the tracking thread may call it every tick.

namespace mentovo {

class Core;
class DesktopWindows;

// Places the board when a whiteboard is wanted, the board is docked and
// its window exists; otherwise does nothing. Failed reads leave it where
// it is.
void place_board_window(Core& core, DesktopWindows& desktop);

}  // namespace mentovo
