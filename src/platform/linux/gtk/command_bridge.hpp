#pragma once
// The channel between a window's pages and the program: the bridge scripts,
// page calls answered exactly once, and events delivered to the page.

#include <webkit2/webkit2.h>

#include "platform/linux/gtk/shell_window.hpp"

namespace mentovo {

// The window's content manager with the bridge scripts and the channel the
// page's calls come in on.
WebKitUserContentManager* make_content_manager(ShellWindow& w);

}  // namespace mentovo
