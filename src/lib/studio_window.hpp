#pragma once
// The whiteboard window's ends: its page's own close button, and a close
// from outside the page (the window manager's Alt+F4 or frame button).

#include <memory>

namespace mentovo {

class Core;
struct Services;

// The window goes, and gestures under way on the whiteboard end with it.
void end_studio_window(Core& core, const Services& services);

// A close from outside the page: the page puts its board on disk first (or
// the limit runs out), then the window goes. Never blocks the caller.
void close_studio_window(const std::shared_ptr<Core>& core,
                         const std::shared_ptr<const Services>& services);

}  // namespace mentovo
