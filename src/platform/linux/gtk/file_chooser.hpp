#pragma once
// A page's file picker as a GTK dialog that fits the screen. WebKit's own
// takes the size GTK remembered from an earlier run (or its large default)
// and is centred on the window that asked, clamped only by its top-left
// corner: beside a panel at the screen's edge, or on a small screen, it ran
// off the screen.

#include <webkit2/webkit2.h>

namespace mentovo {

// Answers `view`'s file-chooser requests with a dialog at most four fifths
// of the work area in each direction, centred on that monitor.
void pick_files_on_screen(WebKitWebView* view);

}  // namespace mentovo
