#pragma once

#include "platform/geometry.hpp"

namespace mentovo {

// True when the window likely shows passwords, a sign-in page, banking or a
// wallet: such a window is never captured, sent, operated or counted.
bool is_private_window(const WindowInfo& window);

}  // namespace mentovo
