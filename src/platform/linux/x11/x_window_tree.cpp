#include "platform/linux/x11/x_window_tree.hpp"

#include "platform/linux/x11/x_ptr.hpp"

namespace mentovo::x11 {

std::optional<Window> top_level_of(Display* display, Window window) {
  for (int depth = 0; depth < 64; ++depth) {
    Window root = None, parent = None;
    Window* raw = nullptr;
    unsigned count = 0;
    const bool listed = XQueryTree(display, window, &root, &parent, &raw, &count) != 0;
    XPtr<Window> children(raw);
    if (!listed || parent == None) return std::nullopt;
    if (parent == root) return window;
    window = parent;
  }
  return std::nullopt;
}

}  // namespace mentovo::x11
