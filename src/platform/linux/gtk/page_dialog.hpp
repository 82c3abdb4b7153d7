#pragma once
// The pages' alert, confirm and prompt as dialogs of the window that asks:
// titled as that window, above it and the program's other windows.

#include <webkit2/webkit2.h>

namespace mentovo {

struct ShellWindow;

// The web view's "script-dialog" handler; DATA is the ShellWindow.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data);

}  // namespace mentovo
