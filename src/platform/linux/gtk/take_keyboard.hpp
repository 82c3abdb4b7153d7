#pragma once
// Asking the window manager for the keyboard on behalf of one of our windows.

typedef struct _GtkWindow GtkWindow;

namespace mentovo {

// Brings the window to the front with the keyboard, stamped with the X
// server's current time: a window manager that guards against focus stealing
// refuses a request stamped older than the user's last action elsewhere.
void take_keyboard(GtkWindow* window);

}  // namespace mentovo
