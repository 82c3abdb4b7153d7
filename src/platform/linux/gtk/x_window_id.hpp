#pragma once
// The X id of a GDK window, apart from the shell: Xlib's headers define
// names (Status, Bool) that the shell's own code uses.

typedef struct _GdkWindow GdkWindow;

namespace mentovo {

unsigned long x_window_id(GdkWindow* window);

}  // namespace mentovo
